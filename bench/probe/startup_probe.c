/* Starts a program on an X display without a window manager and tells how long it took to map
 * its first top-level window and to paint it, how much CPU the program had used by then and
 * once it had gone idle, and its resident memory then.
 *
 *   startup_probe [--as UID GID] [--painted RRGGBB X Y]... PROGRAM [ARGUMENTS...]
 *
 * With --as, the program runs as that user and group (the probe started by the superuser, the
 * program as an ordinary user, whom Xlib treats differently: it keeps compose caches only for
 * ordinary users).
 *
 * Prints "pid N", "map_ms T", "paint_ms T" (with --painted: when each of the window's pixels
 * at X,Y first shows its colour), "cpu_ms T" (at the paint), "idle_cpu_ms T", "private_kib N"
 * and "rss_kib N" (once the program's CPU time has stood still for half a second), one per
 * line, then waits for the program to end and ends with its status. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <grp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* CPU time of the whole process so far, every thread's (those that have ended too), in the
 * scheduler's nanoseconds rather than clock ticks. */
static double cpu_ms(pid_t pid) {
    clockid_t clock;
    struct timespec t;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0) return -1;
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

/* The figure in KiB on the line of a /proc file that starts with `name`. */
static long kib_of(pid_t pid, const char* file, const char* name) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, file);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    long kib = -1;
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, name, strlen(name)) == 0) kib = strtol(line + strlen(name), NULL, 10);
    }
    fclose(f);
    return kib;
}

static long rss_kib(pid_t pid) { return kib_of(pid, "status", "VmRSS:"); }

/* What the process alone has written: its heap, stacks and changed pages, which no other
 * process shares and which cannot be read back from a file. */
static long private_kib(pid_t pid) { return kib_of(pid, "smaps_rollup", "Private_Dirty:"); }

enum { kMaxPixels = 8 };

int main(int argc, char** argv) {
    unsigned long colour[kMaxPixels];
    int px[kMaxPixels], py[kMaxPixels], pixels = 0, first = 1;
    long as_uid = -1, as_gid = -1;
    if (first + 3 < argc && strcmp(argv[first], "--as") == 0) {
        as_uid = strtol(argv[first + 1], NULL, 10);
        as_gid = strtol(argv[first + 2], NULL, 10);
        first += 3;
    }
    while (first + 4 < argc && strcmp(argv[first], "--painted") == 0 && pixels < kMaxPixels) {
        colour[pixels] = strtoul(argv[first + 1], NULL, 16);
        px[pixels] = atoi(argv[first + 2]);
        py[pixels] = atoi(argv[first + 3]);
        ++pixels;
        first += 4;
    }
    if (first >= argc) {
        fprintf(stderr,
                "usage: %s [--as UID GID] [--painted RRGGBB X Y]... PROGRAM [ARGUMENTS...]\n",
                argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "startup_probe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors);
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double started = now_ms();
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        /* In the child, before the program: its CPU clock then counts the program alone. */
        if (as_uid >= 0 &&
            (setgroups(0, NULL) != 0 || setgid((gid_t)as_gid) != 0 || setuid((uid_t)as_uid) != 0)) {
            perror("startup_probe: --as");
            _exit(127);
        }
        execv(argv[first], argv + first);
        _exit(127);
    }

    Window window = 0;
    double mapped = -1;
    while (!window) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root) {
            window = event.xmap.window;
            mapped = now_ms() - started;
        }
    }
    double painted = -1;
    if (pixels > 0) {
        int shown = 0;
        while (shown < pixels && now_ms() - started < 10000) {
            XImage* image =
                XGetImage(display, window, px[shown], py[shown], 1, 1, AllPlanes, ZPixmap);
            if (image) {
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                if (pixel == colour[shown]) {
                    ++shown;
                    continue;
                }
            }
            usleep(500);
        }
        if (shown == pixels) painted = now_ms() - started;
    }
    const double cpu_at_paint = cpu_ms(pid);
    /* Idle: no CPU time for half a second, looked at every 20 ms; at most 5 s. */
    double idle_cpu = cpu_at_paint, still_since = now_ms();
    const double waited_from = still_since;
    while (now_ms() - still_since < 500 && now_ms() - waited_from < 5000) {
        usleep(20000);
        const double cpu = cpu_ms(pid);
        if (cpu != idle_cpu) {
            idle_cpu = cpu;
            still_since = now_ms();
        }
    }
    printf(
        "pid %d\nmap_ms %.1f\npaint_ms %.1f\ncpu_ms %.2f\nidle_cpu_ms %.2f\nprivate_kib %ld\n"
        "rss_kib %ld\n",
        (int)pid, mapped, painted, cpu_at_paint, idle_cpu, private_kib(pid), rss_kib(pid));
    fflush(stdout);
    XCloseDisplay(display);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
