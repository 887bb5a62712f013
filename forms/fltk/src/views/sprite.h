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
    void clear() {
        image_.reset();
        pixels_.clear();
        if (pixmap_ != 0 && fl_display != nullptr) fl_delete_offscreen(pixmap_);
        pixmap_ = 0;
        w_ = h_ = 0;
        background_.reset();
    }

    // Renders w x h pixels on the background colour, or on a transparent surface without one;
    // false, and no sprite, when draw fails.
    bool render(int w, int h, std::optional<std::uint32_t> background,
                const std::function<bool(cairo_t*)>& draw) {
        clear();
        if (w <= 0 || h <= 0) return false;
        cairo_surface_t* surface =
            cairo_image_surface_create(background ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        if (background) {
            cairo_set_source_rgb(cr, ((*background >> 16) & 0xFF) / 255.0,
                                 ((*background >> 8) & 0xFF) / 255.0, (*background & 0xFF) / 255.0);
            cairo_paint(cr);
        }
        const bool drawn = draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            // Cairo keeps premultiplied native-endian ARGB words; FLTK wants straight bytes.
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            const int depth = background ? 3 : 4;
            pixels_.resize(static_cast<std::size_t>(w) * h * depth);
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t p = row[x];
                    const unsigned a = background ? 255 : p >> 24;
                    unsigned char* out = &pixels_[(static_cast<std::size_t>(y) * w + x) * depth];
                    const auto straight = [a](unsigned c) {
                        return static_cast<unsigned char>(a == 0 ? 0 : (c * 255 + a / 2) / a);
                    };
                    out[0] = straight((p >> 16) & 0xFF);
                    out[1] = straight((p >> 8) & 0xFF);
                    out[2] = straight(p & 0xFF);
                    if (!background) out[3] = static_cast<unsigned char>(a);
                }
            }
            w_ = w;
            h_ = h;
            background_ = background;
            // The image does not copy the pixels; an opaque sprite is sent to the server at
            // its first draw.
            if (!background) image_ = std::make_unique<Fl_RGB_Image>(pixels_.data(), w, h, 4);
        }
        cairo_surface_destroy(surface);
        return valid();
    }

    void draw(int x, int y) {
        if (image_) {
            image_->draw(x, y);
            return;
        }
        if (pixmap_ == 0 && !pixels_.empty()) {
            pixmap_ = x11::offscreen_of(pixels_.data(), w_, h_);
            pixels_.clear();
            pixels_.shrink_to_fit();
        }
        if (pixmap_ != 0) x11::copy_offscreen(x, y, w_, h_, pixmap_);
    }

  private:
    int w_ = 0, h_ = 0;
    std::optional<std::uint32_t> background_;
    std::vector<unsigned char> pixels_;  // the image's pixels, or the opaque ones until sent
    std::unique_ptr<Fl_RGB_Image> image_;
    Fl_Offscreen pixmap_ = 0;
};

}  // namespace forms::fltk
