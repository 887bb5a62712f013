// Playing metafiles onto Cairo: into a caller's context, or onto a new image surface.
#include "forms/metafile_cairo/render.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "forms/painter_cairo/cairo_painter.h"

namespace forms::metafile {

TextMeasure cairo_text_measure() {
    struct ContextDeleter {
        void operator()(cairo_t* cr) const { cairo_destroy(cr); }
    };
    // Made in this order and ended in the reverse: the painter before its context.
    struct Measurer {
        SurfacePtr surface{cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)};
        std::unique_ptr<cairo_t, ContextDeleter> cr{cairo_create(surface.get())};
        painter::CairoPainter painter{cr.get()};
        TextMeasure measure = text_measure(painter);
    };
    auto measurer = std::make_shared<Measurer>();
    return [measurer](const LogFont& font, std::span<const std::uint8_t> bytes) {
        return measurer->measure(font, bytes);
    };
}

PlayResult play(const Metafile& picture, cairo_t* cr, double width, double height,
                const PlayOptions& options) {
    painter::CairoPainter painter(cr);
    return play(picture, painter, width, height, options);
}

SurfacePtr render(const Metafile& picture, int width, int height, PlayResult* result,
                  const PlayOptions& options) {
    if (width < 1 || height < 1 || width > kMaxRenderSide || height > kMaxRenderSide) {
        throw std::invalid_argument("picture size " + std::to_string(width) + " x " +
                                    std::to_string(height) + " is outside 1.." +
                                    std::to_string(kMaxRenderSide));
    }
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("cannot make a picture surface: ") +
                                 cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    cairo_t* cr = cairo_create(surface.get());
    PlayResult played = play(picture, cr, width, height, options);
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    if (result != nullptr) *result = std::move(played);
    return surface;
}

}  // namespace forms::metafile
