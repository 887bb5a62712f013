#include "forms/presentation/presentation.h"

#include <cmath>
#include <exception>
#include <variant>

#include "forms/bytes/reader.h"
#include "forms/kind.h"
#include "forms/runtime.h"
#include "forms/typeface/typeface.h"

namespace forms::presentation {

std::vector<Prop> stored_properties(const Control& control) {
    std::vector<Prop> props;
    for (const PropertyInfo& info : properties_of(control.kind())) {
        if (control.has(info.prop)) props.push_back(info.prop);
    }
    return props;
}

Integer stored_code(const Control& control, Prop prop) {
    return static_cast<Integer>(stored_number(control, prop));
}

bool style_on(const Control& control, Prop prop, bool absent) {
    return control.has(prop) ? stored_number(control, prop) != 0 : absent;
}

int inner_border(const Control& control) { return kind_of(control).inner_border(control); }

painter::Colour rgb(Colour colour) { return {colour.red(), colour.green(), colour.blue()}; }

painter::Colour colour(const Control& control, Prop prop) {
    if (!control.has(prop)) return {0, 0, 0};
    const auto* c = std::get_if<Colour>(&control.value(prop));
    return c != nullptr ? rgb(*c) : painter::Colour{0, 0, 0};
}

std::optional<Colour> chosen_colour(const Control& control, Prop prop) {
    if (!control.has(prop)) return std::nullopt;
    const Value& value = control.value(prop);
    const auto* colour = std::get_if<Colour>(&value);
    if (colour == nullptr) return std::nullopt;
    if (const PropertyInfo* info = find_property(control.kind(), prop);
        info != nullptr && info->default_value == value) {
        return std::nullopt;
    }
    return *colour;
}

const Font& font_of(const Control& control) {
    return control.has(Prop::Font) ? control.font() : default_font();
}

int points_to_pixels(double points, double twips_per_pixel) {
    const double dpi = 1440.0 / twips_per_pixel;
    const long pixels = std::lround(points * dpi / 72.0);
    return pixels < 1 ? 1 : static_cast<int>(pixels);
}

FontLook font_look(const Font& font, double twips_per_pixel) {
    return {.family = typeface::installed_family(font.face),
            .css_families = typeface::css_family_list(font.face),
            .pixels = points_to_pixels(font.points(), twips_per_pixel),
            .points = font.points(),
            .weight = font.weight,
            .bold = font.weight >= 600,
            .italic = font.italic,
            .underline = font.underline,
            .strikethrough = font.strikethrough};
}

Alignment alignment(const Control& label) {
    switch (stored_code(label, Prop::Alignment)) {
        case 0:
            return Alignment::Left;
        case 1:
            return Alignment::Right;
        default:
            return Alignment::Centre;
    }
}

bool changes_shape_look(Prop prop) {
    switch (prop) {
        case Prop::Shape:
        case Prop::BackStyle:
        case Prop::BackColor:
        case Prop::FillStyle:
        case Prop::FillColor:
        case Prop::BorderStyle:
        case Prop::BorderColor:
            return true;
        default:
            return false;
    }
}

shape_drawing::ShapeLook shape_look(const Control& shape) {
    // A style the control lacks is drawn as its default: opaque, transparent fill, bordered.
    const auto style = [&](Prop prop) {
        return shape.has(prop) ? stored_code(shape, prop) : Integer{1};
    };
    shape_drawing::ShapeLook look{
        .outline = shape_drawing::outline_from_code(stored_code(shape, Prop::Shape)),
        .fill =
            shape_drawing::fill_from_code(style(Prop::FillStyle), colour(shape, Prop::FillColor))};
    look.back =
        style(Prop::BackStyle) != 0 ? std::optional(colour(shape, Prop::BackColor)) : std::nullopt;
    look.border = style(Prop::BorderStyle) != 0 ? std::optional(colour(shape, Prop::BorderColor))
                                                : std::nullopt;
    return look;
}

namespace {
std::string asset_of(const Control& image) {
    const auto* picture =
        image.has(Prop::Picture) ? std::get_if<Picture>(&image.value(Prop::Picture)) : nullptr;
    return picture != nullptr ? picture->asset : std::string();
}
// "the picture ball.wmf of imgBall": how every message names the picture it is about.
std::string picture_of(const Control& image) {
    return "the picture " + asset_of(image) + " of " + image.name();
}
}  // namespace

ImageLook image_look(const Control& image, const metafile::Metafile* picture,
                     double twips_per_pixel) {
    const PixelRect box = local_pixel_bounds(image, twips_per_pixel);
    ImageLook look{box.width, box.height, style_on(image, Prop::BorderStyle)};
    if (picture != nullptr && image.has(Prop::Stretch) && !image.boolean(Prop::Stretch)) {
        const auto size = metafile::natural_size(*picture, 1440.0 / twips_per_pixel);
        look.width = size ? size->width : 0;
        look.height = size ? size->height : 0;
    }
    return look;
}

std::string picture_draw_failure(const Control& image, const std::string& why) {
    return "cannot draw " + picture_of(image) + ": " + why;
}

PictureRead read_picture(const Control& image) {
    PictureRead read;
    if (!image.has(Prop::Picture)) return read;
    const auto* picture = std::get_if<Picture>(&image.value(Prop::Picture));
    if (picture == nullptr || picture->asset.empty()) return read;
    const auto bytes = image.window().runtime().picture(picture->asset);
    if (bytes.empty()) return read;
    try {
        read.picture = metafile::read(bytes);
        for (const auto& warning : read.picture->warnings) {
            read.messages.push_back(picture_of(image) + ": " +
                                    bytes::at_byte(warning.message, warning.offset));
        }
    } catch (const std::exception& error) {
        read.picture.reset();
        read.messages.push_back("cannot read " + picture_of(image) + ": " + error.what());
    }
    return read;
}

}  // namespace forms::presentation
