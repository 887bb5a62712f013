// Each painter call as Cairo calls, in a saved state so that nothing leaks into the next.
#include "forms/painter_cairo/cairo_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "forms/painter/geometry.h"

namespace forms::painter {

namespace {

// Over leaves the switch by its break, so it shares the final return with a value outside the
// enumeration.
cairo_operator_t operator_of(Blend blend) {
    switch (blend) {
        case Blend::Difference:
            return CAIRO_OPERATOR_DIFFERENCE;
        case Blend::Multiply:
            return CAIRO_OPERATOR_MULTIPLY;
        case Blend::Screen:
            return CAIRO_OPERATOR_SCREEN;
        case Blend::Over:
            break;
    }
    return CAIRO_OPERATOR_OVER;
}

cairo_fill_rule_t rule_of(FillRule rule) {
    return rule == FillRule::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

// The hatch's 8 x 8 tile in the colour, repeated from the origin with sharp pixels.
cairo_pattern_t* hatch_pattern(Hatch hatch, Colour colour) {
    // The caller owns the returned pattern and must destroy it.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    // The colour is opaque, so its premultiplied form is the same: red 255, green 128, blue 0
    // gives 0xFFFF8000.
    const std::uint32_t argb = 0xFF000000u | (std::uint32_t{colour.red} << 16) |
                               (std::uint32_t{colour.green} << 8) | colour.blue;
    const std::array<std::uint8_t, 8> rows = hatch_tile(hatch);
    if (data != nullptr) {
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            // Clear bits become fully transparent pixels, which let a brush's background or the
            // earlier drawing show between the lines.
            for (int x = 0; x < 8; ++x) row[x] = ((rows[y] >> x) & 1u) != 0 ? argb : 0u;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile, which therefore lives until the pattern is
    // destroyed.
    cairo_surface_destroy(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

cairo_line_cap_t cap_of(LineCap cap) {
    switch (cap) {
        case LineCap::Square:
            return CAIRO_LINE_CAP_SQUARE;
        case LineCap::Round:
            return CAIRO_LINE_CAP_ROUND;
        case LineCap::Flat:
            break;
    }
    return CAIRO_LINE_CAP_BUTT;
}

cairo_line_join_t join_of(LineJoin join) {
    switch (join) {
        case LineJoin::Bevel:
            return CAIRO_LINE_JOIN_BEVEL;
        case LineJoin::Round:
            return CAIRO_LINE_JOIN_ROUND;
        case LineJoin::Miter:
            break;
    }
    return CAIRO_LINE_JOIN_MITER;
}

}  // namespace

// Replaces the context's current path with this one and leaves it there for the caller to fill,
// stroke or clip with. The path is not part of what cairo_save keeps, so whatever path was there
// before is lost.
void CairoPainter::trace(const Path& path) {
    using Type = Path::Element::Type;
    cairo_new_path(cr_);
    for (const Path::Element& e : path.elements()) {
        switch (e.type) {
            case Type::MoveTo:
                cairo_move_to(cr_, e.point.x, e.point.y);
                break;
            case Type::LineTo:
                cairo_line_to(cr_, e.point.x, e.point.y);
                break;
            case Type::NewSubPath:
                cairo_new_sub_path(cr_);
                break;
            case Type::Close:
                cairo_close_path(cr_);
                break;
            case Type::Arc:
                // A flat ellipse would leave Cairo's matrix singular and the context broken.
                if (!(e.rx > 0 && e.ry > 0)) break;
                // The arc is a unit circle under a scaled matrix: centre (50, 40) with radii 20
                // and 10 starts at (70, 40) for angle 0. Points are transformed as they are added,
                // so they survive the restore, and a pen's width is not stretched by the radii.
                cairo_save(cr_);
                cairo_translate(cr_, e.point.x, e.point.y);
                cairo_scale(cr_, e.rx, e.ry);
                if (e.turn == Path::Turn::Clockwise) {
                    // Cairo adds the whole turns and the line from the current point itself, by
                    // the same rules that arc_sweep and Path::length follow.
                    cairo_arc(cr_, 0, 0, 1, e.from, e.to);
                } else {
                    cairo_arc_negative(cr_, 0, 0, 1, e.from, e.to);
                }
                cairo_restore(cr_);
                break;
        }
    }
}

// Changes the context's operator and source, so callers save the state first and restore it
// afterwards.
void CairoPainter::use(const Ink& ink) {
    cairo_set_operator(cr_, operator_of(ink.blend));
    cairo_set_source_rgb(cr_, ink.colour.red / 255.0, ink.colour.green / 255.0,
                         ink.colour.blue / 255.0);
}

void CairoPainter::fill(const Path& path, FillRule rule, const Brush& brush) {
    cairo_save(cr_);
    trace(path);
    cairo_set_fill_rule(cr_, rule_of(rule));
    if (brush.hatch) {
        if (brush.background) {
            use(*brush.background);
            // Keeps the path, which the hatch's lines are filled through next.
            cairo_fill_preserve(cr_);
        }
        // The operator is set again because the background may have its own blend. use() is not
        // called here, as the source must be the pattern and not a plain colour.
        cairo_set_operator(cr_, operator_of(brush.ink.blend));
        cairo_pattern_t* pattern = hatch_pattern(*brush.hatch, brush.ink.colour);
        cairo_set_source(cr_, pattern);
        cairo_fill(cr_);
        // The context took its own reference in cairo_set_source, so this gives up only ours.
        cairo_pattern_destroy(pattern);
    } else {
        use(brush.ink);
        cairo_fill(cr_);
    }
    cairo_restore(cr_);
}

void CairoPainter::stroke(const Path& path, const Pen& pen) {
    cairo_save(cr_);
    trace(path);
    cairo_set_line_width(cr_, pen.width);
    cairo_set_line_cap(cr_, cap_of(pen.cap));
    cairo_set_line_join(cr_, join_of(pen.join));
    // With a single length the dashes and gaps are equally long. Lengths must not be negative or
    // all 0, or Cairo puts the context into an error state that ends all drawing.
    if (!pen.dashes.empty()) {
        cairo_set_dash(cr_, pen.dashes.data(), static_cast<int>(pen.dashes.size()), 0);
    }
    use(pen.ink);
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

void CairoPainter::paint(const Ink& ink) {
    cairo_save(cr_);
    use(ink);
    cairo_paint(cr_);
    cairo_restore(cr_);
}

void CairoPainter::clip(const Path& path, FillRule rule) {
    // A save and restore around this would undo the new clip as well, so only the fill rule is put
    // back by hand. cairo_clip intersects with the clip already set and consumes the path.
    const cairo_fill_rule_t before = cairo_get_fill_rule(cr_);
    trace(path);
    cairo_set_fill_rule(cr_, rule_of(rule));
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, before);
}

// Cairo saves its whole graphics state, not the clip alone. Calls must be paired: a restore
// without its save puts the context into an error state.
void CairoPainter::save() { cairo_save(cr_); }

void CairoPainter::restore() { cairo_restore(cr_); }

// Cairo's own text: fontconfig finds the family; the weight is regular or bold, as that is
// what the interface offers.
void CairoPainter::use(const Font& font) {
    // The cut is at 600: a weight of 500 is drawn regular, 600 and 700 are drawn bold.
    cairo_select_font_face(cr_, font.family.c_str(),
                           font.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           font.weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_matrix_t matrix;
    // Only the horizontal scale takes the stretch: size 16 with stretch 0.5 gives glyphs 8 wide to
    // the em and still 16 high.
    cairo_matrix_init_scale(&matrix, font.size * font.stretch, font.size);
    cairo_set_font_matrix(cr_, &matrix);
}

namespace {

// Sizes Cairo can scale a font to without its matrix turning singular or its caches huge.
bool drawable(const Font& font) {
    // measure and text share this test, so a font that gives no extent draws nothing either.
    // Infinite and NaN values are refused too.
    return std::isfinite(font.size) && std::isfinite(font.stretch) && font.size >= 0.01 &&
           font.size <= 65536 && font.stretch >= 0.01 && font.stretch <= 100;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
    // Tested from the highest lead downwards: 0xE2 is below 0xF0 but not below 0xE0, so 3.
    // Continuation bytes fall through to 1, so a walk over malformed text still moves on.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

// The width comes from the text, but ascent and descent come from the face, so they are the same
// for each text in one font. A context that has already failed gives nothing.
std::optional<TextExtent> CairoPainter::measure(std::string_view utf8, const Font& font) {
    if (!drawable(font) || failure()) return std::nullopt;
    cairo_save(cr_);
    use(font);
    // Cairo wants a string ended by a null byte, which a string_view does not promise.
    const std::string text(utf8);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    cairo_font_extents_t face;
    cairo_font_extents(cr_, &face);
    cairo_restore(cr_);
    return TextExtent{std::max(0.0, extents.x_advance), std::max(0.0, face.ascent),
                      std::max(0.0, face.descent)};
}

void CairoPainter::text(const Text& text, const Font& font, const Ink& ink) {
    if (!drawable(font)) return;
    cairo_save(cr_);
    // From here the baseline is the x axis starting at (0, 0), so glyphs, underline and strike-out
    // all turn together.
    cairo_translate(cr_, text.origin.x, text.origin.y);
    // Cairo's positive angles turn clockwise with y downwards, hence the minus: an angle of pi / 2
    // makes the text run up the screen.
    cairo_rotate(cr_, -text.angle);
    use(font);
    use(ink);
    // Ends as the length of the whole baseline, which the underline and strike-out are drawn
    // along.
    double x = 0;
    if (text.advances.empty()) {
        cairo_move_to(cr_, 0, 0);
        cairo_show_text(cr_, text.utf8.c_str());
        cairo_text_extents_t extents;
        cairo_text_extents(cr_, text.utf8.c_str(), &extents);
        x = extents.x_advance;
    } else {
        // Each character at its own place along the baseline.
        std::size_t index = 0;
        for (std::size_t at = 0; at < text.utf8.size(); ++index) {
            // A sequence cut off by the end of the text is shortened to the bytes that are left.
            const std::size_t length = std::min(
                sequence_length(static_cast<unsigned char>(text.utf8[at])), text.utf8.size() - at);
            const std::string one = text.utf8.substr(at, length);
            cairo_move_to(cr_, x, 0);
            cairo_show_text(cr_, one.c_str());
            // With advances 10 and 12 for four characters, the first three stand at 0, 10 and 22,
            // and the fourth follows at 22 plus the third's own advance.
            if (index < text.advances.size()) {
                x += text.advances[index];
            } else {
                cairo_text_extents_t extents;
                cairo_text_extents(cr_, one.c_str(), &extents);
                x += extents.x_advance;
            }
            at += length;
        }
    }
    if (font.underline || font.strike_out) {
        // Lines a fourteenth of the em thick, below the baseline and through the lower case.
        const double thickness = std::max(1.0, font.size / 14);
        cairo_set_line_width(cr_, thickness);
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        if (font.underline) {
            // Half the thickness is added so that the line's upper edge lies a tenth of the em
            // below the baseline: size 28 gives thickness 2 and a centre at 2.8 + 1 = 3.8.
            cairo_move_to(cr_, 0, font.size * 0.1 + thickness / 2);
            cairo_line_to(cr_, x, font.size * 0.1 + thickness / 2);
        }
        if (font.strike_out) {
            cairo_move_to(cr_, 0, -font.size * 0.27);
            cairo_line_to(cr_, x, -font.size * 0.27);
        }
        cairo_stroke(cr_);
    }
    cairo_restore(cr_);
}

bool CairoPainter::image(const Image& image, double x, double y, double width, double height,
                         Blend blend) {
    // Negative sides count as 0 before the cast, which would otherwise turn them into huge
    // unsigned numbers.
    const std::size_t count = static_cast<std::size_t>(std::max(image.width, 0)) *
                              static_cast<std::size_t>(std::max(image.height, 0));
    // Nothing to draw, but nothing this painter cannot draw either.
    if (count == 0 || image.pixels.size() < count || !(std::abs(width) > 1e-6) ||
        !(std::abs(height) > 1e-6) || !std::isfinite(width + height + x + y)) {
        // The comparisons are negated so that a NaN side also ends here. The answer is true
        // because false would tell the caller that this painter has no images at all.
        return true;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    if (data == nullptr) {
        cairo_surface_destroy(surface);
        return true;
    }
    for (int row = 0; row < image.height; ++row) {
        auto* out = reinterpret_cast<std::uint32_t*>(data + row * stride);
        for (int col = 0; col < image.width; ++col) {
            const std::uint32_t p = image.pixels[static_cast<std::size_t>(row) * image.width + col];
            const std::uint32_t a = p >> 24;
            // Cairo keeps colours premultiplied by their alpha.
            const auto pre = [a](std::uint32_t c) { return c * a / 255; };
            // At alpha 128 a channel of 200 becomes 200 * 128 / 255 = 100. The result is never
            // above alpha, as Cairo's format requires.
            out[col] = (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) |
                       pre(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr_);
    cairo_translate(cr_, x, y);
    // From here one unit is one image pixel. A negative side mirrors about (x, y): a width of -20
    // at x = 50 covers 30 to 50.
    cairo_scale(cr_, width / image.width, height / image.height);
    cairo_set_source_surface(cr_, surface, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr_);
    // Enlarged bitmaps keep their pixels sharp, as peers draw them; reduced ones are smoothed.
    const bool enlarged = std::abs(width) >= image.width && std::abs(height) >= image.height;
    cairo_pattern_set_filter(pattern, enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Smoothing at the border then samples repeated edge pixels instead of transparent ones, so
    // the edges do not fade.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_rectangle(cr_, 0, 0, image.width, image.height);
    cairo_set_operator(cr_, operator_of(blend));
    cairo_fill(cr_);
    cairo_restore(cr_);
    cairo_surface_destroy(surface);
    return true;
}

std::optional<std::string> CairoPainter::failure() const {
    // A Cairo context keeps its first error for good, so this reports a failure from any earlier
    // call.
    const cairo_status_t status = cairo_status(cr_);
    if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
    return cairo_status_to_string(status);
}

std::optional<Pixels> CairoPainter::read_back(int x, int y, int width, int height) {
    if (width < 1 || height < 1) return std::nullopt;
    // Inside a pushed group this is the group's surface, which is where drawing currently goes.
    cairo_surface_t* target = cairo_get_group_target(cr_);
    if (target == nullptr || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
        return std::nullopt;
    }
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return std::nullopt;
    // Only a whole-pixel move of user space keeps a user pixel one surface pixel.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    double offset_x = 0, offset_y = 0;
    cairo_surface_get_device_offset(target, &offset_x, &offset_y);
    // The matrix leads to device space and the device offset from there to the surface's own
    // pixels; both are needed to index its data.
    const double dx = m.x0 + offset_x;
    const double dy = m.y0 + offset_y;
    // Scales must be exactly 1, and the bound of 1e9 keeps the casts to integers below in range.
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0 || dx != std::round(dx) ||
        dy != std::round(dy) || std::abs(dx) > 1e9 || std::abs(dy) > 1e9) {
        return std::nullopt;
    }
    // Drawing still pending must reach memory before the pixels are read directly.
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    if (data == nullptr) return std::nullopt;
    const int stride = cairo_image_surface_get_stride(target);
    const long long surface_width = cairo_image_surface_get_width(target);
    const long long surface_height = cairo_image_surface_get_height(target);
    // Starts all transparent, so rows and columns beyond the surface can simply be skipped.
    Pixels out{width, height,
               std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0u)};
    // Summed in 64 bits, as x plus the offset could overflow an int.
    const long long left = static_cast<long long>(x) + static_cast<long long>(dx);
    const long long top = static_cast<long long>(y) + static_cast<long long>(dy);
    for (int row = 0; row < height; ++row) {
        const long long sy = top + row;
        if (sy < 0 || sy >= surface_height) continue;
        const auto* line = reinterpret_cast<const std::uint32_t*>(data + sy * stride);
        // Only columns on the surface are visited: with left -3, width 10 and a surface 5 wide,
        // columns 3 to 7 are read. A rectangle wholly outside leaves the loop empty.
        const long long from = std::max(0LL, -left);
        const long long to = std::min<long long>(width, surface_width - left);
        for (long long col = from; col < to; ++col) {
            std::uint32_t p = line[left + col];
            // RGB24 leaves the top byte undefined, so it is made opaque here.
            if (format == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
            // Premultiplied on the surface; the colour itself for the caller.
            const std::uint32_t a = p >> 24;
            // Alpha 0 would divide by 0, and at 255 the colour is already the plain one.
            if (a != 0 && a != 255) {
                const auto un = [a](std::uint32_t c) {
                    // Adding a / 2 rounds to nearest: 100 at alpha 128 gives 199, so a 200 drawn
                    // by image() can come back one lower. The minimum keeps a channel larger than
                    // its alpha from spilling into the next one.
                    return std::min(255u, (c * 255 + a / 2) / a);
                };
                p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) |
                    un(p & 0xFF);
            }
            out.pixels[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(col)] = p;
        }
    }
    return out;
}

}  // namespace forms::painter
