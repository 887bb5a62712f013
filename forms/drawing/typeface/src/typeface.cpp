#include "forms/typeface/typeface.h"

#include <array>

namespace forms::typeface {
namespace {

// Named directly rather than through fontconfig's aliases, which not every machine has. DejaVu
// Sans is the plain sans face; the Liberation faces have the metrics of the faces they replace;
// DejaVu Sans also covers the Greek letters and signs that Symbol's codes are read as.
constexpr std::array kStandIns{
    StandIn{"MS Sans Serif", "DejaVu Sans", Generic::SansSerif},
    StandIn{"Arial", "Liberation Sans", Generic::SansSerif},
    StandIn{"Times New Roman", "Liberation Serif", Generic::Serif},
    StandIn{"Courier New", "Liberation Mono", Generic::Monospace},
    StandIn{"Symbol", "DejaVu Sans", Generic::SansSerif},
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void append_css_string(std::string& out, std::string_view name) {
    out += '"';
    for (const char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            // A control character is written as its code point, which CSS reads back as it.
            constexpr char kHex[] = "0123456789abcdef";
            out += '\\';
            out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
            out += kHex[static_cast<unsigned char>(c) & 0xf];
            out += ' ';
        } else {
            out += c;
        }
    }
    out += '"';
}

std::string_view generic_name(Generic generic) {
    switch (generic) {
        case Generic::SansSerif:
            return "sans-serif";
        case Generic::Serif:
            return "serif";
        case Generic::Monospace:
            return "monospace";
    }
    return "sans-serif";
}

}  // namespace

const StandIn* stand_in(std::string_view face) {
    for (const StandIn& entry : kStandIns) {
        if (same_name(entry.face, face)) return &entry;
    }
    return nullptr;
}

std::string installed_family(std::string_view face) {
    const StandIn* entry = stand_in(face);
    return std::string(entry != nullptr ? entry->family : face);
}

Generic generic_family(std::string_view face) {
    const StandIn* entry = stand_in(face);
    return entry != nullptr ? entry->generic : Generic::SansSerif;
}

std::string css_family_list(std::string_view face) {
    std::string out;
    const StandIn* entry = stand_in(face);
    if (entry != nullptr) {
        append_css_string(out, entry->family);
        out += ", ";
    }
    append_css_string(out, face);
    out += ", ";
    out += generic_name(generic_family(face));
    return out;
}

}  // namespace forms::typeface
