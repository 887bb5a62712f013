// Writes one image of an icon file as PNG, for the desktop's icon theme:
//   ico2png IN.ico SIZE OUT.png
// The image SIZE by SIZE with the most colours is taken. For a size the icon lacks, the
// largest image whose size divides SIZE is enlarged by that whole factor, each pixel becoming
// a square block, so that the pixel art stays sharp.
#include <cairo.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "forms/icon/icon.h"

namespace {

struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The image to draw SIZE by SIZE pixels from, and the factor to enlarge it by.
struct Source {
    const forms::icon::Image* image = nullptr;
    int factor = 1;
};

Source find_source(const forms::icon::Icon& icon, int size) {
    for (int factor = 1; factor <= size; ++factor) {
        if (size % factor != 0) continue;
        if (const auto* image = forms::icon::find(icon, size / factor, size / factor)) {
            return {image, factor};
        }
    }
    return {};
}

// Cairo keeps premultiplied ARGB in native-endian 32-bit words; the reader gives straight alpha.
Surface to_surface(const forms::icon::Image& image, int factor) {
    Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width * factor,
                                               image.height * factor));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < image.height * factor; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width * factor; ++x) {
            const forms::icon::Pixel& p = image.pixel(x / factor, y / factor);
            const std::uint32_t a = p.alpha;
            const auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            row[x] = a << 24 | premultiply(p.red) << 16 | premultiply(p.green) << 8 |
                     premultiply(p.blue);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: ico2png IN.ico SIZE OUT.png\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "ico2png: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    int size = 0;
    try {
        size = std::stoi(argv[2]);
    } catch (const std::exception&) {
        std::cerr << "ico2png: SIZE must be a number, not '" << argv[2] << "'\n";
        return 2;
    }
    // Beyond the largest icon theme size the output would only waste memory.
    if (size < 1 || size > 1024) {
        std::cerr << "ico2png: SIZE must be from 1 to 1024, not " << size << "\n";
        return 2;
    }
    try {
        const forms::icon::Icon icon = forms::icon::read(bytes);
        const Source source = find_source(icon, size);
        if (source.image == nullptr) {
            std::cerr << "ico2png: " << argv[1] << " has no image that makes " << size << "x"
                      << size << "\n";
            return 1;
        }
        const Surface surface = to_surface(*source.image, source.factor);
        if (!surface ||
            cairo_surface_write_to_png(surface.get(), argv[3]) != CAIRO_STATUS_SUCCESS) {
            std::cerr << "ico2png: cannot write " << argv[3] << "\n";
            return 1;
        }
    } catch (const forms::icon::Error& e) {
        std::cerr << "ico2png: " << argv[1] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
