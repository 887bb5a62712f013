// The window's partial flush. It alone reaches FLTK's private record of the native window
// (FL_INTERNALS), for the back buffer and the damaged region that FLTK's public interface
// does not give; kept to this file so that nothing else depends on FLTK's internals.
#define FL_INTERNALS
#include "views/form_view.h"
// After ours: X's headers define True and False.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "views/offscreen.h"

namespace forms::fltk {

void FormView::flush() {
    // When a control inside changed, only the places it damaged are drawn into the back buffer
    // and only they are copied to the screen. FLTK would swap the whole window through the
    // double-buffer extension instead, costing the X server a full copy at every tick of an
    // animation. Anything else (a first draw, an exposure, a lost back buffer) is FLTK's.
    Fl_X* native = Fl_X::i(this);
    if (damage() != FL_DAMAGE_CHILD || native == nullptr || native->other_xid == 0 ||
        native->region == nullptr || native->backbuffer_bad) {
        Fl_Double_Window::flush();
        return;
    }
    make_current();
    fl_clip_region(native->region);  // the clip owns the region now
    native->region = nullptr;
    const ::Window front = fl_window;
    fl_window = native->other_xid;
    draw();
    fl_window = front;
    int x = 0, y = 0, width = 0, height = 0;
    fl_clip_box(0, 0, w(), h(), x, y, width, height);
    x11::copy_offscreen(x, y, width, height, native->other_xid, x, y);
}

}  // namespace forms::fltk
