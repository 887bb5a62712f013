// Prints one line for each ring of the X bell on the display, as it happens, until killed: the
// screen-reader tests count bells from outside the program.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bell_watch: cannot open the display\n");
        return 1;
    }
    int opcode = 0, event_base = 0, error_base = 0, major = XkbMajorVersion,
        minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "bell_watch: the display has no XKB\n");
        return 1;
    }
    XkbSelectEvents(display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
        if (event.type == event_base && xkb->any.xkb_type == XkbBellNotify) {
            std::printf("bell %d\n", xkb->bell.percent);
            std::fflush(stdout);
        }
    }
}
