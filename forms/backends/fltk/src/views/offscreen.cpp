/*
 * Makes X pixmaps from RGB pixels and copies pixmaps to the window FLTK is drawing in, without the
 * server's no-exposure events.
 */
#include "views/offscreen.h"

#include <FL/fl_draw.H>

namespace x11 {

// The caller owns the returned pixmap.
Fl_Offscreen offscreen_of(const unsigned char* rgb, int w, int h) {
    Fl_Offscreen pixmap = fl_create_offscreen(w, h);
    fl_begin_offscreen(pixmap);
    // Rows are packed at three bytes a pixel: a 10 x 4 picture reads 120 bytes.
    fl_draw_image(rgb, 0, 0, w, h, 3);
    fl_end_offscreen();
    return pixmap;
}

void copy_offscreen(int x, int y, int w, int h, Fl_Offscreen pixmap, int from_x, int from_y) {
    XSetGraphicsExposures(fl_display, fl_gc, False);
    fl_copy_offscreen(x, y, w, h, pixmap, from_x, from_y);
    // FLTK's own drawing shares this context, so the setting is put back.
    XSetGraphicsExposures(fl_display, fl_gc, True);
}

void copy_back_buffer(int x, int y, int w, int h, Fl_Offscreen back_buffer) {
    // Made once for the display and the windows' depth, and kept until the program ends.
    static Display* made_for = nullptr;
    static GC gc = nullptr;
    if (made_for != fl_display) {
        XGCValues values{};
        values.graphics_exposures = False;
        gc = XCreateGC(fl_display, fl_window, GCGraphicsExposures, &values);
        made_for = fl_display;
    }
    XCopyArea(fl_display, back_buffer, fl_window, gc, x, y, static_cast<unsigned>(w),
              static_cast<unsigned>(h), x, y);
}

}  // namespace x11
