/* Starts a program on an X display without a window manager and tells how long it took to map
 * its first top-level window and to paint it, and how much CPU the program had used by then.
 *
 *   startup_probe [--painted RRGGBB X Y] PROGRAM [ARGUMENTS...]
 *
 * Prints "pid N", "map_ms T", "paint_ms T" (with --painted: when the window's pixel at X,Y
 * first shows the colour) and "cpu_ms T", one per line, then waits for the program to end and
 * ends with its status. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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

/* CPU time of the whole process so far: the scheduler's nanoseconds, finer than clock ticks. */
static double cpu_ms(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    unsigned long long ns = 0;
    if (fscanf(f, "%llu", &ns) != 1) ns = 0;
    fclose(f);
    return ns / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

int main(int argc, char** argv) {
    unsigned long colour = 0;
    int px = 0, py = 0, check_paint = 0, first = 1;
    if (argc > 4 && strcmp(argv[1], "--painted") == 0) {
        colour = strtoul(argv[2], NULL, 16);
        px = atoi(argv[3]);
        py = atoi(argv[4]);
        check_paint = 1;
        first = 5;
    }
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--painted RRGGBB X Y] PROGRAM [ARGUMENTS...]\n", argv[0]);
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
    if (check_paint) {
        while (now_ms() - started < 10000) {
            XImage* image = XGetImage(display, window, px, py, 1, 1, AllPlanes, ZPixmap);
            if (image) {
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                XDestroyImage(image);
                if (pixel == colour) {
                    painted = now_ms() - started;
                    break;
                }
            }
            usleep(500);
        }
    }
    printf("pid %d\nmap_ms %.1f\npaint_ms %.1f\ncpu_ms %.2f\n", (int)pid, mapped, painted,
           cpu_ms(pid));
    fflush(stdout);
    XCloseDisplay(display);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
