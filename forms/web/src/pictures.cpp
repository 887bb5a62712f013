#include "pictures.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <variant>

#include "canvas_painter.h"
#include "forms/metafile/metafile.h"
#include "forms/metafile/player.h"
#include "forms/runtime.h"
#include "forms/shape_drawing/shape_drawing.h"

namespace forms::web {

namespace {

int side(const Control& control, Prop prop) {
    const double twips = std::get<Single>(control.value(prop));
    return std::max(
        0, static_cast<int>(std::lround(twips / control.window().runtime().twips_per_pixel())));
}

painter::Colour colour(const Control& control, Prop prop) {
    const Colour c = control.colour(prop);
    return {c.red(), c.green(), c.blue()};
}

int style(const Control& control, Prop prop) {
    return control.has(prop) ? control.integer(prop) : 1;
}

void draw_shape(Control& shape, int id, int width, int height) {
    const shape_drawing::ShapeLook look{.shape = shape.integer(Prop::Shape),
                                        .back_style = style(shape, Prop::BackStyle),
                                        .fill_style = style(shape, Prop::FillStyle),
                                        .border_style = style(shape, Prop::BorderStyle),
                                        .back = colour(shape, Prop::BackColor),
                                        .fill = colour(shape, Prop::FillColor),
                                        .border = colour(shape, Prop::BorderColor)};
    CanvasPainter painter(id, width, height);
    shape_drawing::draw_shape(painter, look, width, height);
}

// A picture that cannot be read shows nothing, and says why once.
void draw_image(Control& image, int id, int width, int height) {
    CanvasPainter painter(id, width, height);
    const auto* picture = std::get_if<Picture>(&image.value(Prop::Picture));
    if (picture == nullptr || picture->asset.empty()) return;
    const auto bytes = image.window().runtime().picture(picture->asset);
    if (bytes.empty()) return;
    try {
        metafile::play(metafile::read(bytes), painter, width, height);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot draw the picture of %s: %s\n", image.name().c_str(),
                     error.what());
    }
}

}  // namespace

void Pictures::draw(Control& control, int id) {
    const Size size{side(control, Prop::Width), side(control, Prop::Height)};
    if (control.kind() == Kind::Shape) {
        draw_shape(control, id, size.width, size.height);
    } else if (control.kind() == Kind::Image) {
        // Drawn when first shown, and again only when its size or picture changed.
        if (!control.boolean(Prop::Visible)) return;
        const auto drawn = drawn_.find(&control);
        if (drawn != drawn_.end() && drawn->second == size) return;
        drawn_[&control] = size;
        draw_image(control, id, size.width, size.height);
    }
}

}  // namespace forms::web
