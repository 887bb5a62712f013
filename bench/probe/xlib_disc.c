/* The floor of Sample's start-up and of its running ball, on bare Xlib: a window of Sample's
 * size and blue surface with the ball's yellow box at the same place, and with --ball a 33 px
 * red disc moving in the box every 100 ms as Sample's ball does (one fiftieth of the box's inner
 * height a tick, back with the bell at each edge). Each tick repaints only the damaged
 * rectangle, where the disc was and is: no toolkit, no double buffer, no anti-aliasing.
 *
 *   xlib_disc [--ball]
 */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

enum {
    kWidth = 386,
    kHeight = 340,
    kBoxX = 328,
    kBoxY = 8,
    kBoxW = 49,
    kBoxH = 289,
    kBorder = 2,
    kDisc = 33,
    kDiscX = kBoxX + kBorder + 8,
    kStepsPerHeight = 50,
    kTickMs = 100,
};

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static unsigned long colour(Display* display, unsigned short r, unsigned short g,
                            unsigned short b) {
    XColor c = {.red = r, .green = g, .blue = b, .flags = DoRed | DoGreen | DoBlue};
    XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &c);
    return c.pixel;
}

int main(int argc, char** argv) {
    const int ball = argc > 1 && strcmp(argv[1], "--ball") == 0;
    if (argc > 2 || (argc == 2 && !ball)) {
        fprintf(stderr, "usage: %s [--ball]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "xlib_disc: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const unsigned long blue = colour(display, 0, 0, 0xFFFF);
    const unsigned long yellow = colour(display, 0xFFFF, 0xFFFF, 0);
    const unsigned long red = colour(display, 0xFFFF, 0, 0);
    const unsigned long grey = colour(display, 0x8080, 0x8080, 0x8080);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 210, 183, kWidth,
                                        kHeight, 0, 0, blue);
    XStoreName(display, window, "Xlib disc");
    Atom close = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &close, 1);
    XSelectInput(display, window, ExposureMask);
    GC gc = XCreateGC(display, window, 0, NULL);
    XMapWindow(display, window);

    /* The disc's top inside the box, in the box's inner pixels, as a real number: the step is
     * not a whole number of pixels. */
    const double inner = kBoxH - 2 * kBorder, bottom = inner - kDisc;
    double top = 104 - kBorder, direction = -1;
    int drawn_y = -1;
    double due = now_ms() + kTickMs;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == close) {
                XCloseDisplay(display);
                return 0;
            }
            if (event.type == Expose && event.xexpose.count == 0) {
                XSetForeground(display, gc, grey);
                XFillRectangle(display, window, gc, kBoxX, kBoxY, kBoxW, kBoxH);
                XSetForeground(display, gc, yellow);
                XFillRectangle(display, window, gc, kBoxX + kBorder, kBoxY + kBorder,
                               kBoxW - 2 * kBorder, kBoxH - 2 * kBorder);
                drawn_y = kBoxY + kBorder + (int)top;
                XSetForeground(display, gc, red);
                XFillArc(display, window, gc, kDiscX, drawn_y, kDisc, kDisc, 0, 360 * 64);
            }
        }
        XFlush(display);
        int wait = -1;
        if (ball) {
            const double left = due - now_ms();
            wait = left > 0 ? (int)left + 1 : 0;
        }
        struct pollfd connection = {.fd = ConnectionNumber(display), .events = POLLIN};
        if (poll(&connection, 1, wait) < 0 && errno != EINTR) return 1;
        if (!ball || now_ms() < due) continue;
        due += kTickMs;

        top += direction * inner / kStepsPerHeight;
        if (top < 0 || top > bottom) {
            top = top < 0 ? 0 : bottom;
            direction = -direction;
            XBell(display, 0);
        }
        const int y = kBoxY + kBorder + (int)top;
        if (drawn_y < 0 || y == drawn_y) continue;
        /* The damage: the old disc's rectangle and the new one's, as one rectangle. */
        const int from = y < drawn_y ? y : drawn_y, to = (y > drawn_y ? y : drawn_y) + kDisc;
        XSetForeground(display, gc, yellow);
        XFillRectangle(display, window, gc, kDiscX, from, kDisc, (unsigned)(to - from));
        XSetForeground(display, gc, red);
        XFillArc(display, window, gc, kDiscX, y, kDisc, kDisc, 0, 360 * 64);
        drawn_y = y;
    }
}
