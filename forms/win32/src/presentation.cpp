#include "presentation.h"

#include <cmath>
#include <variant>

#include "forms/placement.h"
#include "forms/presentation/presentation.h"

namespace forms::win32 {

namespace {

double twips(const Control& control, Prop prop) { return number(control, prop); }

}  // namespace

double number(const Control& control, Prop prop) { return stored_number(control, prop); }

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
    return presentation::shape_look(shape);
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
