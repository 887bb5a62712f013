/*
 * Turns one Cairo drawing into bytes FLTK can put on the window again and again. Both render and
 * copy drop the old sprite first, then pass a surface to take, which fills pixels_. Without a
 * background those bytes stay behind an FLTK image; with one they wait until the first draw moves
 * them into a server pixmap.
 */
#include "views/sprite.h"

namespace forms::fltk {

void Sprite::clear() {
    // The image points into pixels_, so it goes before the bytes do.
    image_.reset();
    pixels_.clear();
    if (pixmap_ != 0 && fl_display != nullptr) fl_delete_offscreen(pixmap_);
    pixmap_ = 0;
    w_ = h_ = 0;
    background_.reset();
}

bool Sprite::render(int w, int h, std::optional<std::uint32_t> background,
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
    // After a failed drawing take is skipped, and the clear above has already left the sprite
    // invalid, so valid() reports false.
    if (drawn && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        take(surface, w, h, background);
    }
    cairo_surface_destroy(surface);
    return valid();
}

bool Sprite::copy(cairo_surface_t* drawing) {
    clear();
    // The caller keeps ownership of the surface; only its pixels are read, and take expects an
    // alpha byte in each word here.
    if (drawing == nullptr || cairo_surface_status(drawing) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(drawing) != CAIRO_FORMAT_ARGB32) {
        return false;
    }
    const int w = cairo_image_surface_get_width(drawing);
    const int h = cairo_image_surface_get_height(drawing);
    if (w <= 0 || h <= 0) return false;
    cairo_surface_flush(drawing);
    take(drawing, w, h, std::nullopt);
    return valid();
}

void Sprite::take(cairo_surface_t* surface, int w, int h, std::optional<std::uint32_t> background) {
    // Cairo keeps premultiplied native-endian ARGB words; FLTK wants straight bytes.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int depth = background ? 3 : 4;
    pixels_.resize(static_cast<std::size_t>(w) * h * depth);
    for (int y = 0; y < h; ++y) {
        // The stride counts bytes and may exceed w * 4, so rows are stepped on the byte pointer.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = row[x];
            // The top byte of an RGB24 word is undefined, so an opaque pixel counts as 255, which
            // leaves its colours unchanged.
            const unsigned a = background ? 255 : p >> 24;
            unsigned char* out = &pixels_[(static_cast<std::size_t>(y) * w + x) * depth];
            // Undoes the premultiplication, rounding to nearest: c = 64 at a = 128 gives (16320 +
            // 64) / 128 = 128. Alpha 0 would divide by zero and yields 0.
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
    // The image does not copy the pixels; an opaque sprite is sent to the server at its first
    // draw.
    if (!background) image_ = std::make_unique<Fl_RGB_Image>(pixels_.data(), w, h, 4);
}

void Sprite::draw(int x, int y) {
    if (image_) {
        image_->draw(x, y);
        return;
    }
    // Runs once per opaque sprite: the bytes are freed after sending, and from then on the pixmap
    // alone keeps the sprite valid.
    if (pixmap_ == 0 && !pixels_.empty()) {
        pixmap_ = x11::offscreen_of(pixels_.data(), w_, h_);
        pixels_.clear();
        pixels_.shrink_to_fit();
    }
    if (pixmap_ != 0) x11::copy_offscreen(x, y, w_, h_, pixmap_);
}

}  // namespace forms::fltk
