// Each painter call as Cairo calls, in a saved state so that nothing leaks into the next.
#include "forms/painter_cairo/cairo_painter.h"

#include <array>
#include <cstdint>

#include "forms/painter/geometry.h"

namespace forms::painter {

namespace {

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
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    const int stride = cairo_image_surface_get_stride(tile);
    const std::uint32_t argb = 0xFF000000u | (std::uint32_t{colour.red} << 16) |
                               (std::uint32_t{colour.green} << 8) | colour.blue;
    const std::array<std::uint8_t, 8> rows = hatch_tile(hatch);
    if (data != nullptr) {
        for (int y = 0; y < 8; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < 8; ++x) row[x] = ((rows[y] >> x) & 1u) != 0 ? argb : 0u;
        }
    }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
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
                cairo_save(cr_);
                cairo_translate(cr_, e.point.x, e.point.y);
                cairo_scale(cr_, e.rx, e.ry);
                if (e.turn == Path::Turn::Clockwise) {
                    cairo_arc(cr_, 0, 0, 1, e.from, e.to);
                } else {
                    cairo_arc_negative(cr_, 0, 0, 1, e.from, e.to);
                }
                cairo_restore(cr_);
                break;
        }
    }
}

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
            cairo_fill_preserve(cr_);
        }
        cairo_set_operator(cr_, operator_of(brush.ink.blend));
        cairo_pattern_t* pattern = hatch_pattern(*brush.hatch, brush.ink.colour);
        cairo_set_source(cr_, pattern);
        cairo_fill(cr_);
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
    const cairo_fill_rule_t before = cairo_get_fill_rule(cr_);
    trace(path);
    cairo_set_fill_rule(cr_, rule_of(rule));
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, before);
}

void CairoPainter::save() { cairo_save(cr_); }

void CairoPainter::restore() { cairo_restore(cr_); }

std::optional<std::string> CairoPainter::failure() const {
    const cairo_status_t status = cairo_status(cr_);
    if (status == CAIRO_STATUS_SUCCESS) return std::nullopt;
    return cairo_status_to_string(status);
}

}  // namespace forms::painter
