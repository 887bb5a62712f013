// The window's partial flush, with the back buffer and the damaged region that FLTK's public
// interface does not give (through fltk_internals.h).
#include "views/form_view.h"
// After ours: X's headers define True and False.
#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include "fltk_internals.h"
#include "views/offscreen.h"

namespace forms::fltk {

void FormView::flush() {
    // When a control inside changed, only the places it damaged are drawn into the back buffer
    // and only they are copied to the screen. FLTK would swap the whole window through the
    // double-buffer extension instead, costing the X server a full copy at every tick of an
    // animation. Anything else (a first draw, an exposure, a lost back buffer) is FLTK's.
    const std::optional<internals::DamagedBuffer> buffer =
        damage() == FL_DAMAGE_CHILD ? internals::take_damaged_buffer(*this) : std::nullopt;
    if (!buffer) {
        Fl_Double_Window::flush();
        return;
    }
    make_current();
    fl_clip_region(buffer->region);  // the clip owns the region now
    const ::Window front = fl_window;
    fl_window = buffer->back_buffer;
    draw();
    fl_window = front;
    // The back buffer holds the whole window as it is now: the box around the damage can be
    // copied as it stands.
    int x = 0, y = 0, width = 0, height = 0;
    fl_clip_box(0, 0, w(), h(), x, y, width, height);
    if (width > 0 && height > 0) x11::copy_back_buffer(x, y, width, height, buffer->back_buffer);
}

}  // namespace forms::fltk
