#include "font_config.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string_view>

namespace forms::fltk {

namespace {

// The directories and caches of the distribution's fonts.conf, in its order; fontconfig itself
// resolves "~" and the XDG prefix as it would there.
constexpr std::string_view kDirectories = R"(
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
)";

// What the default configuration does to these faces, as its rules do: slight hinting,
// greyscale antialiasing and the default LCD filter for every request, and no hinting for
// DejaVu Sans below 8 pixels per em.
constexpr std::string_view kRules = R"(
  <match target="pattern"><edit name="hintstyle" mode="append"><const>hintslight</const></edit></match>
  <match target="pattern"><edit name="antialias" mode="append"><bool>true</bool></edit></match>
  <match target="pattern"><edit name="lcdfilter" mode="append"><const>lcddefault</const></edit></match>
  <match target="font">
    <test name="family"><string>DejaVu Sans</string></test>
    <test name="pixelsize" compare="less"><double>7.5</double></test>
    <edit name="hinting"><bool>false</bool></edit>
  </match>
)";

// The rendering choices among the distribution's default configuration files: their names
// start with "10-" or "11-", and a changed choice shows as another name there.
const std::set<std::string, std::less<>> kDefaultRenderingFiles = {
    "10-hinting-slight.conf", "10-scale-bitmap-fonts.conf", "10-yes-antialias.conf",
    "11-lcdfilter-default.conf"};

std::string xml_escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string configuration_for(std::span<const Face> faces) {
    std::set<std::string> families;
    for (const Face& face : faces) families.insert(face.family);
    std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>";
    xml += kDirectories;
    // Only the families asked for enter the font set, so that every lookup compares a handful
    // of fonts rather than all that are installed.
    xml += "  <selectfont>\n    <acceptfont>\n";
    for (const std::string& family : families) {
        // XML cannot carry control characters; such a face is left to the system's configuration.
        if (std::any_of(family.begin(), family.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
            continue;
        }
        xml += "      <pattern><patelt name=\"family\"><string>" + xml_escaped(family) +
               "</string></patelt></pattern>\n";
    }
    xml += "    </acceptfont>\n    <rejectfont><pattern/></rejectfont>\n  </selectfont>";
    xml += kRules;
    xml += "</fontconfig>\n";
    return xml;
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

bool fontconfig_customised() {
    // A configuration of the user's choosing.
    for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
        if (!environment(name).empty()) return true;
    }
    // Files that the default configuration includes only when someone has written them.
    const std::string home = environment("HOME");
    std::string config_home = environment("XDG_CONFIG_HOME");
    if (config_home.empty() && !home.empty()) config_home = home + "/.config";
    std::vector<std::string> own = {"/etc/fonts/local.conf"};
    if (!config_home.empty()) {
        own.push_back(config_home + "/fontconfig/fonts.conf");
        own.push_back(config_home + "/fontconfig/conf.d");
    }
    if (!home.empty()) {
        own.push_back(home + "/.fonts.conf");
        own.push_back(home + "/.fonts.conf.d");
    }
    if (std::any_of(own.begin(), own.end(), exists)) return true;
    if (!exists("/etc/fonts/fonts.conf")) return true;

    DIR* dir = ::opendir("/etc/fonts/conf.d");
    if (dir == nullptr) return true;
    std::set<std::string, std::less<>> rendering;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.starts_with("10-") || name.starts_with("11-")) rendering.emplace(name);
    }
    ::closedir(dir);
    return rendering != kDefaultRenderingFiles;
}

FontConfig::~FontConfig() {
    if (small_ != nullptr) FcConfigDestroy(small_);
}

FcPattern* FontConfig::request(const Face& face, double pixel_size) {
    // As FLTK's Xft font lookup builds it: regular is asked for as medium.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, face.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
    FcPatternAddInteger(pattern, FC_SLANT, face.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixel_size);
    return pattern;
}

void FontConfig::use(std::span<const Face> faces) {
    if (system_) return;
    if (small_ != nullptr) {
        for (const Face& face : faces) ensure(face);
        return;
    }
    if (fontconfig_customised()) {
        use_system();
        return;
    }
    faces_.assign(faces.begin(), faces.end());
    FcConfig* config = FcConfigCreate();
    const std::string xml = configuration_for(faces);
    if (config == nullptr ||
        !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()),
                                        FcTrue) ||
        !FcConfigBuildFonts(config)) {
        if (config != nullptr) FcConfigDestroy(config);
        use_system();
        return;
    }
    small_ = config;
    for (const Face& face : faces_) {
        if (!has(face)) {
            use_system();
            return;
        }
    }
    FcConfigSetCurrent(small_);
}

void FontConfig::ensure(const Face& face) {
    if (system_) return;
    if (small_ == nullptr) {
        use(std::span(&face, 1));
        return;
    }
    if (std::find(faces_.begin(), faces_.end(), face) != faces_.end()) return;
    if (has(face)) {
        faces_.push_back(face);
    } else {
        use_system();
    }
}

bool FontConfig::has(const Face& face) const {
    FcPattern* pattern = request(face, 12);
    FcConfigSubstitute(small_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(small_, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    bool family = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(face.family.c_str())) == 0) {
            family = true;
        }
    }
    int weight = 0, slant = 0;
    const bool styled = FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch &&
                        FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch;
    FcPatternDestroy(match);
    // Without the face itself the system's configuration would stand in another, or make one
    // up by slanting or emboldening.
    return family && styled && (weight >= FC_WEIGHT_DEMIBOLD) == face.bold &&
           (slant != FC_SLANT_ROMAN) == face.italic;
}

void FontConfig::use_system() {
    system_ = true;
    if (small_ != nullptr) {
        FcConfigDestroy(small_);
        small_ = nullptr;
    }
    // Loaded as fontconfig's own start-up would; failing that, fontconfig tries again itself
    // at the first lookup.
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
        FcConfigSetCurrent(config);
        FcConfigDestroy(config);
    }
}

}  // namespace forms::fltk
