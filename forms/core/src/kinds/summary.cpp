// The kinds' table in plain text, for review.
#include <iomanip>
#include <sstream>

#include "kinds.h"

namespace forms {
namespace {

std::string range_text(const PropertyInfo& info) {
    if (!info.in_definition) return "computed, read-only";
    if (info.type == Type::Colour) return "0x00000000..0x00FFFFFF";
    if (info.min == info.max) return "";
    const auto whole = [](double v) { return std::to_string(static_cast<long long>(v)); };
    return whole(info.min) + ".." + whole(info.max);
}

const char* focus_text(Focus focus) {
    switch (focus) {
        case Focus::Never:
            return "never";
        case Focus::Tab:
            return "Tab stop";
        case Focus::Group:
            return "one Tab stop per container";
    }
    return "?";
}

}  // namespace

void print_kinds(std::ostream& out) {
    for (const ControlKind* kind : control_kinds()) {
        out << kind->name() << ": " << (kind->contains() ? "holds controls" : "holds no controls")
            << "; focus " << focus_text(kind->focus()) << "; role "
            << accessible::role_name(kind->role());
        for (const std::string_view action : kind->actions()) out << " (" << action << ")";
        out << "; events";
        if (kind->events().empty()) out << " none";
        for (const Event event : kind->events()) out << ' ' << event_name(event);
        out << '\n';
        for (const PropertyInfo& info : kind->properties()) {
            std::ostringstream line;
            line << "  " << std::left << std::setw(14) << prop_name(info.prop) << std::setw(9)
                 << type_name(info.type) << std::setw(22) << describe(info.default_value)
                 << range_text(info);
            std::string text = line.str();
            text.erase(text.find_last_not_of(' ') + 1);
            out << text << '\n';
        }
    }
}

}  // namespace forms
