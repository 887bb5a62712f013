#include "accessible_words.h"

#include <algorithm>
#include <limits>

#include "forms/schema.h"

namespace forms::accessible {

namespace {

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        const std::size_t next = text.find(separator, at);
        parts.push_back(text.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) return parts;
        at = next + 1;
    }
}

// The third of its container the control's centre is in: 0 top, 1 middle, 2 bottom.
int third(const Tree& tree, const Control& control) {
    const Control* container = control.container();
    if (container == nullptr) return 1;
    const Bounds inner = tree.bounds(*container);
    const Bounds b = tree.bounds(control);
    if (inner.height <= 0) return 1;
    const long long centre = 2LL * (b.y - inner.y) + b.height;  // twice the centre's offset
    return static_cast<int>(std::clamp(centre * 3 / (2LL * inner.height), 0LL, 2LL));
}

std::string in_words(const Value& value, const std::vector<ColourName>& colours) {
    if (const auto* colour = std::get_if<Colour>(&value)) return colour_name(*colour, colours);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* n = std::get_if<Integer>(&value)) return std::to_string(*n);
    if (const auto* n = std::get_if<Long>(&value)) return std::to_string(*n);
    return describe(value);
}

// One field's words; nothing when the field is not one the table may hold.
std::optional<std::string> field(std::string_view inside, const Tree& tree,
                                 const std::vector<ColourName>& colours) {
    const std::vector<std::string_view> words = split(inside, '|');
    const std::string_view what = words.front();
    const std::size_t dot = what.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const Control* control = tree.window().find(what.substr(0, dot));
    if (control == nullptr) return std::nullopt;
    const std::string_view name = what.substr(dot + 1);
    if (name == "place") {
        if (words.size() != 4) return std::nullopt;
        return std::string(words[1 + static_cast<std::size_t>(third(tree, *control))]);
    }
    const std::optional<Prop> prop = prop_from_name(name);
    if (!prop || !control->has(*prop)) return std::nullopt;
    const Value& value = control->value(*prop);
    if (words.size() == 1) return in_words(value, colours);
    const auto* boolean = std::get_if<Boolean>(&value);
    if (words.size() != 3 || boolean == nullptr) return std::nullopt;
    return std::string(*boolean == True ? words[1] : words[2]);
}

}  // namespace

std::string colour_name(Colour colour, const std::vector<ColourName>& colours) {
    const ColourName* nearest = nullptr;
    long best = std::numeric_limits<long>::max();
    for (const ColourName& named : colours) {
        const auto d = [](int a, int b) { return static_cast<long>(a - b) * (a - b); };
        const long distance = d(named.colour.red(), colour.red()) +
                              d(named.colour.green(), colour.green()) +
                              d(named.colour.blue(), colour.blue());
        if (distance < best) {
            best = distance;
            nearest = &named;
        }
    }
    return nearest != nullptr ? nearest->name : std::string{};
}

std::string fill_fields(std::string_view text, const Tree& tree,
                        const std::vector<ColourName>& colours) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t open = text.find('{', at);
        const std::size_t close = open == std::string_view::npos ? open : text.find('}', open + 1);
        if (close == std::string_view::npos) {
            out += text.substr(at);
            break;
        }
        out += text.substr(at, open - at);
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        const auto words = field(inside, tree, colours);
        out += words ? *words : std::string(text.substr(open, close - open + 1));
        at = close + 1;
    }
    return out;
}

}  // namespace forms::accessible
