// The one seam through which the backend reaches FLTK 1.3's internals: its private record of a
// native window, the Xft font it made current, and the X input context it reads keys through.
// Nothing else defines FL_INTERNALS or declares FLTK's unexported symbols, so a new FLTK
// version asks for changes here alone. No X header is included: X defines True and False.
#pragma once

#include <optional>

class Fl_Window;
struct _XRegion;
struct _XIC;
struct _XftFont;

namespace forms::fltk::internals {

// What a partial flush of a double-buffered window draws with: the back buffer, and the region
// FLTK gathered as damaged, which the caller now owns (fl_clip_region takes it).
struct DamagedBuffer {
    unsigned long back_buffer = 0;  // an X drawable
    _XRegion* region = nullptr;
};
// The window's back buffer and damaged region, taken from FLTK; none (and nothing taken) when
// the window has no usable back buffer or no gathered region.
std::optional<DamagedBuffer> take_damaged_buffer(Fl_Window& window);

// The Xft font that the last fl_font() made current, or nullptr.
const _XftFont* current_xft_font();

// The input context FLTK reads every key through, and a replacement for it (the caller
// destroys the one it replaces).
_XIC* input_context();
void set_input_context(_XIC* context);

}  // namespace forms::fltk::internals
