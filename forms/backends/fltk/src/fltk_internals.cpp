#define FL_INTERNALS
#include "fltk_internals.h"
// After ours: X's headers define True and False.
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

// The input context FLTK 1.3 reads every key through; its library exports it, but no header
// declares it.
extern XIC fl_xim_ic;

namespace forms::fltk::internals {

std::optional<DamagedBuffer> take_damaged_buffer(Fl_Window& window) {
    Fl_X* native = Fl_X::i(&window);
    if (native == nullptr || native->other_xid == 0 || native->region == nullptr ||
        native->backbuffer_bad) {
        return std::nullopt;
    }
    DamagedBuffer taken{native->other_xid, native->region};
    native->region = nullptr;
    return taken;
}

const _XftFont* current_xft_font() { return static_cast<const XftFont*>(fl_xftfont); }

_XIC* input_context() { return fl_xim_ic; }

void set_input_context(_XIC* context) { fl_xim_ic = context; }

}  // namespace forms::fltk::internals
