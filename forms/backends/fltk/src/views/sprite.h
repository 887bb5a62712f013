// Drawings made once with Cairo and then only copied or blended at each repaint.
#pragma once

#include <FL/Fl_Image.H>
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "views/offscreen.h"

namespace forms::fltk {

// A drawing made once with Cairo in memory. Drawn on a transparent surface it is kept as an
// FLTK image that FLTK blends onto the window wherever it is drawn (through XRender). Drawn on
// a known background colour it is opaque: it lives in a pixmap on the X server, and a repaint
// is one copy there, with no pixels sent and no blending. Either way a repaint costs no Cairo
// work at all.
class Sprite {
  public:
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite() { clear(); }

    bool valid() const { return image_ != nullptr || !pixels_.empty() || pixmap_ != 0; }
    bool fits(int w, int h) const { return valid() && w_ == w && h_ == h; }
    // Whether it was drawn opaque on this colour (packed 0xRRGGBB), or blended (nullopt).
    bool on(std::optional<std::uint32_t> background) const { return background_ == background; }
    void clear();

    // Renders w x h pixels on the background colour, or on a transparent surface without one;
    // false, and no sprite, when draw fails.
    bool render(int w, int h, std::optional<std::uint32_t> background,
                const std::function<bool(cairo_t*)>& draw);
    // Takes the pixels of a drawing already made on an ARGB32 image surface, to be blended.
    bool copy(cairo_surface_t* drawing);

    void draw(int x, int y);

  private:
    void take(cairo_surface_t* surface, int w, int h, std::optional<std::uint32_t> background);

    int w_ = 0, h_ = 0;
    std::optional<std::uint32_t> background_;
    std::vector<unsigned char> pixels_;  // the image's pixels, or the opaque ones until sent
    std::unique_ptr<Fl_RGB_Image> image_;
    Fl_Offscreen pixmap_ = 0;
};

}  // namespace forms::fltk
