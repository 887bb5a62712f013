#include "presentation.h"

#include <cmath>
#include <variant>

namespace forms::win32 {

namespace {

painter::Colour painter_colour(const Control& control, Prop prop) {
    const Colour c = control.colour(prop);
    return {c.red(), c.green(), c.blue()};
}

int style(const Control& control, Prop prop) {
    return control.has(prop) ? control.integer(prop) : 1;
}

double twips(const Control& control, Prop prop) { return number(control, prop); }

}  // namespace

double number(const Control& control, Prop prop) {
    if (!control.has(prop)) return 0;
    const Value& value = control.value(prop);
    if (const auto* single = std::get_if<Single>(&value)) return *single;
    if (const auto* integer = std::get_if<Integer>(&value)) return *integer;
    if (const auto* long_value = std::get_if<Long>(&value)) return *long_value;
    if (const auto* boolean = std::get_if<Boolean>(&value)) return boolean->raw;
    return 0;
}

int twips_to_pixels(double value, UINT dpi) {
    return static_cast<int>(std::lround(value * dpi / kTwipsPerInch));
}

RECT pixel_bounds(const Control& control, UINT dpi) {
    const int left = twips_to_pixels(twips(control, Prop::Left), dpi);
    const int top = twips_to_pixels(twips(control, Prop::Top), dpi);
    const int width = std::max(0, twips_to_pixels(twips(control, Prop::Width), dpi));
    const int height = std::max(0, twips_to_pixels(twips(control, Prop::Height), dpi));
    return {left, top, left + width, top + height};
}

SIZE client_size(const Control& form, UINT dpi) {
    return {twips_to_pixels(twips(form, Prop::ClientWidth), dpi),
            twips_to_pixels(twips(form, Prop::ClientHeight), dpi)};
}

COLORREF colour_ref(Colour colour) { return static_cast<COLORREF>(colour.rgb & 0x00FFFFFF); }

COLORREF colour_of(const Control& control, Prop prop, COLORREF otherwise) {
    return control.has(prop) ? colour_ref(control.colour(prop)) : otherwise;
}

std::vector<std::wstring> stand_in_faces(const std::string& face) {
    if (face == "MS Sans Serif") return {L"Microsoft Sans Serif", L"MS Sans Serif"};
    return {widen(face)};
}

LONG font_height(const Font& font, UINT dpi) {
    return -static_cast<LONG>(std::lround(font.points() * dpi / 72.0));
}

shape_drawing::ShapeLook shape_look(const Control& shape) {
    return {.shape = shape.integer(Prop::Shape),
            .back_style = style(shape, Prop::BackStyle),
            .fill_style = style(shape, Prop::FillStyle),
            .border_style = style(shape, Prop::BorderStyle),
            .back = painter_colour(shape, Prop::BackColor),
            .fill = painter_colour(shape, Prop::FillColor),
            .border = painter_colour(shape, Prop::BorderColor)};
}

std::wstring widen(const std::string& text) {
    if (text.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    return bytes;
}

}  // namespace forms::win32
