// Each painter call is one call into the page (formsCanvas in js/page.js), with the path passed
// as a block of numbers in the module's memory: 8 numbers an element.
#include "canvas_painter.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forms/metafile/metafile.h"
#include "forms/metafile/player.h"

// clang-format off
EM_JS(int, forms_canvas_begin, (int id, int width, int height), {
    return formsCanvas.begin(id, width, height) ? 1 : 0;
});
// `elements` is a byte address and HEAPF64 counts in doubles, hence the shift by 3: address 4096
// is index 512, and two elements span 512 to 528. The page gets a view of the module's memory, not
// a copy, and trace() frees the block on return, so the numbers must be used during the call.
EM_JS(void, forms_canvas_trace, (const double* elements, int count), {
    formsCanvas.trace(HEAPF64.subarray(elements >> 3, (elements >> 3) + count * 8), count);
});
// A hatch goes as its tile (painter::hatch_tile): rows 0 to 3 in `tile_top`, 4 to 7 in
// `tile_bottom`, one byte each from the lowest.
EM_JS(void, forms_canvas_fill, (int rule, int rgb, int blend, int hatched, int tile_top,
                                int tile_bottom, int background, int background_blend), {
    formsCanvas.fill(rule, rgb, blend, hatched ? [tile_top, tile_bottom] : null, background,
                     background_blend);
});
// The dashes are copied into an array of the page's own, unlike the path's numbers, so they stay
// valid after the call.
EM_JS(void, forms_canvas_stroke, (int rgb, int blend, double width, int cap, int join,
                                  const double* dashes, int dash_count), {
    formsCanvas.stroke(rgb, blend, width, cap, join,
                       Array.from(HEAPF64.subarray(dashes >> 3, (dashes >> 3) + dash_count)));
});
EM_JS(void, forms_canvas_paint, (int rgb, int blend), { formsCanvas.paint(rgb, blend); });
EM_JS(void, forms_canvas_clip, (int rule), { formsCanvas.clip(rule); });
EM_JS(void, forms_canvas_save, (), { formsCanvas.save(); });
// Pixels are 4 bytes each, hence the shift by 2. The page reads width * height of them without a
// check, which image() makes beforehand.
EM_JS(void, forms_canvas_image, (const std::uint32_t* pixels, int width, int height, double x,
                                 double y, double w, double h, int blend), {
    formsCanvas.image(HEAPU32.subarray(pixels >> 2, (pixels >> 2) + width * height), width,
                      height, x, y, w, h, blend);
});
// The result comes back through `out`, which must have room for as many doubles as the page's
// measure gives; measure() reads three.
EM_JS(void, forms_canvas_measure, (const char* text, const char* family, double size, int weight,
                                   int italic, double stretch, double* out), {
    const m = formsCanvas.measure(UTF8ToString(text), UTF8ToString(family), size, weight,
                                  italic !== 0, stretch);
    HEAPF64.set(m, out >> 3);
});
EM_JS(void, forms_canvas_text, (const char* text, double x, double y, double angle,
                                const char* family, double size, int weight, int italic,
                                int underline, int strike, double stretch, int rgb,
                                const double* advances, int advance_count), {
    formsCanvas.text(UTF8ToString(text), x, y, angle, UTF8ToString(family), size, weight,
                     italic !== 0, underline !== 0, strike !== 0, stretch, rgb,
                     Array.from(HEAPF64.subarray(advances >> 3, (advances >> 3) + advance_count)));
});
EM_JS(void, forms_canvas_restore, (), { formsCanvas.restore(); });
// clang-format on

namespace forms::web {

namespace {

using painter::Path;

// Packs the colour as 0xRRGGBB: red 255, green 128, blue 0 gives 16744448. With channels of 0 to
// 255 the result is never negative, which leaves -1 free to mean no colour.
int rgb(painter::Colour colour) { return (colour.red << 16) | (colour.green << 8) | colour.blue; }

// Hands the path to the page ahead of the fill, stroke or clip that uses it; those calls carry no
// path themselves, so nothing may be traced in between.
void trace(const Path& path) {
    std::vector<double> block;
    block.reserve(path.elements().size() * 8);
    for (const Path::Element& e : path.elements()) {
        // Eight numbers go out for an element of any type, so that the page can step by a fixed
        // stride. Their order here is the format the page reads: type, point, radii, the two
        // angles, then 0 for clockwise or 1 for the other way.
        block.insert(block.end(), {static_cast<double>(e.type), e.point.x, e.point.y, e.rx, e.ry,
                                   e.from, e.to, e.turn == Path::Turn::Clockwise ? 0.0 : 1.0});
    }
    forms_canvas_trace(block.data(), static_cast<int>(path.elements().size()));
}

}  // namespace

// When the page cannot give a canvas, ready_ stays false: the drawing calls then do nothing,
// measure() gives no extent, and failure() says why.
CanvasPainter::CanvasPainter(int id, int width, int height)
    : ready_(forms_canvas_begin(id, width, height) != 0) {}

void CanvasPainter::fill(const Path& path, painter::FillRule rule, const painter::Brush& brush) {
    if (!ready_) return;
    trace(path);
    int tile[2] = {0, 0};
    if (brush.hatch) {
        const std::array<std::uint8_t, 8> rows = painter::hatch_tile(*brush.hatch);
        for (int y = 0; y < 8; ++y) {
            // Row y takes the byte at bit 8 * (y % 4) of its half: row 5 lands in bits 8 to 15 of
            // tile[1]. The work is done unsigned because rows 3 and 7 reach the sign bit; the int
            // passed on may be negative but has the same bits.
            tile[y / 4] = static_cast<int>(static_cast<unsigned>(tile[y / 4]) |
                                           (unsigned{rows[y]} << (8 * (y % 4))));
        }
    }
    // A hatch without a background passes -1, as does a plain brush, whose `background` is not
    // looked at.
    const int background = brush.hatch && brush.background ? rgb(brush.background->colour) : -1;
    const int background_blend =
        brush.hatch && brush.background ? static_cast<int>(brush.background->blend) : 0;
    forms_canvas_fill(static_cast<int>(rule), rgb(brush.ink.colour),
                      static_cast<int>(brush.ink.blend), brush.hatch ? 1 : 0, tile[0], tile[1],
                      background, background_blend);
}

void CanvasPainter::stroke(const Path& path, const painter::Pen& pen) {
    if (!ready_) return;
    trace(path);
    forms_canvas_stroke(rgb(pen.ink.colour), static_cast<int>(pen.ink.blend), pen.width,
                        static_cast<int>(pen.cap), static_cast<int>(pen.join), pen.dashes.data(),
                        static_cast<int>(pen.dashes.size()));
}

// Takes no path, so none is traced first.
void CanvasPainter::paint(const painter::Ink& ink) {
    if (ready_) forms_canvas_paint(rgb(ink.colour), static_cast<int>(ink.blend));
}

void CanvasPainter::clip(const Path& path, painter::FillRule rule) {
    if (!ready_) return;
    trace(path);
    forms_canvas_clip(static_cast<int>(rule));
}

void CanvasPainter::save() {
    if (ready_) forms_canvas_save();
}

void CanvasPainter::restore() {
    if (ready_) forms_canvas_restore();
}

bool CanvasPainter::image(const painter::Image& image, double x, double y, double width,
                          double height, painter::Blend blend) {
    // Negative sizes become 0 before the cast, which would otherwise turn them into huge counts.
    const auto count = static_cast<std::size_t>(std::max(image.width, 0)) *
                       static_cast<std::size_t>(std::max(image.height, 0));
    // An image with fewer pixels than its size claims is left out, since the page would read past
    // the end of the vector: 10 x 10 needs at least 100. A negative target width or height is
    // passed on; only zero is left out.
    if (!ready_ || count == 0 || image.pixels.size() < count || width == 0 || height == 0) {
        return true;
    }
    forms_canvas_image(image.pixels.data(), image.width, image.height, x, y, width, height,
                       static_cast<int>(blend));
    // The answer is true for an image left out as well as for one handed to the page.
    return true;
}

std::optional<painter::TextExtent> CanvasPainter::measure(std::string_view utf8,
                                                          const painter::Font& font) {
    // Written as a negated range so that a size or stretch that is not a number, which fails every
    // comparison, is refused too.
    if (!ready_ || !(font.size > 0 && font.size <= 65536 && font.stretch > 0)) return std::nullopt;
    // A string_view need not end in a null, and the page reads up to one.
    const std::string text(utf8);
    double out[3] = {0, 0, 0};
    forms_canvas_measure(text.c_str(), font.family.c_str(), font.size, font.weight,
                         font.italic ? 1 : 0, font.stretch, out);
    return painter::TextExtent{out[0], out[1], out[2]};
}

void CanvasPainter::text(const painter::Text& text, const painter::Font& font,
                         const painter::Ink& ink) {
    if (!ready_) return;
    // The advances go with their count, which is 0 when the text brings none. The page decodes the
    // text up to its first null character.
    forms_canvas_text(text.utf8.c_str(), text.origin.x, text.origin.y, text.angle,
                      font.family.c_str(), font.size, font.weight, font.italic ? 1 : 0,
                      font.underline ? 1 : 0, font.strike_out ? 1 : 0, font.stretch,
                      rgb(ink.colour), text.advances.data(),
                      static_cast<int>(text.advances.size()));
}

std::optional<std::string> CanvasPainter::failure() const {
    if (ready_) return std::nullopt;
    return "the page has no canvas for the control";
}

}  // namespace forms::web

// Plays a metafile's bytes onto a canvas of its own (formsCanvas.detached) at width x height:
// the page's suites compare what the Canvas painter draws with the desktop's rendering.
// Returns the number of records skipped, or -1 when the bytes are no metafile.
extern "C" EMSCRIPTEN_KEEPALIVE int forms_play_metafile(const std::uint8_t* bytes, int size,
                                                        int width, int height) {
    namespace mf = forms::metafile;
    // Zero bytes at a valid address pass this check and are left for read() to judge.
    if (bytes == nullptr || size < 0 || width < 1 || height < 1) return -1;
    mf::Metafile picture;
    try {
        picture = mf::read(std::span(bytes, static_cast<std::size_t>(size)));
    } catch (const mf::Error&) {
        return -1;
    }
    // The number -1 belongs to no control; it asks the page for the detached canvas.
    forms::web::CanvasPainter painter(-1, width, height);
    // The painter is told the same size as the canvas, so the picture is played to fill it. A
    // count of skipped records is told apart from failure by being 0 or more.
    return static_cast<int>(mf::play(picture, painter, width, height).skipped_count());
}
