// Fontconfig set up for the faces the windows use, without reading its configuration files.
//
// Fontconfig's own start-up parses some sixty XML files; most of what they say concerns faces
// and languages that our windows never ask for. Built in memory instead, the configuration
// holds the system's font directories and prebuilt caches, accepts only the families asked for,
// and keeps the few rules that decide how those faces are drawn.
#pragma once

#include <fontconfig/fontconfig.h>

#include <span>
#include <string>
#include <vector>

namespace forms::fltk {

// A face as FLTK asks fontconfig for it: an installed family name and its style.
struct Face {
    std::string family;
    bool bold = false;
    bool italic = false;
    friend bool operator==(const Face&, const Face&) = default;
};

class FontConfig {
  public:
    FontConfig() = default;
    ~FontConfig();
    FontConfig(const FontConfig&) = delete;
    FontConfig& operator=(const FontConfig&) = delete;

    // Before the first font is opened: makes fontconfig's current configuration one for these
    // faces alone. Where that cannot give what the system's configuration would (a face is not
    // installed as asked, or the machine's configuration has been changed from the default),
    // the system's configuration is made current instead, and fontconfig substitutes as it
    // always has.
    void use(std::span<const Face> faces);
    // A face asked for later: the system's configuration is made current unless the one in use
    // has it.
    void ensure(const Face& face);
    // Whether the configuration built here is the current one.
    bool small() const { return small_ != nullptr; }

    // The pattern that FLTK's font lookup hands to fontconfig for a face at a pixel size.
    static FcPattern* request(const Face& face, double pixel_size);

  private:
    void use_system();
    bool has(const Face& face) const;

    FcConfig* small_ = nullptr;  // the current configuration while the faces are its own
    bool system_ = false;        // the system's configuration is current
    std::vector<Face> faces_;
};

// Whether the system's fontconfig configuration differs from the distribution's default in
// what decides how text is drawn, or names configuration of the user's or the machine's own;
// then only the system's configuration draws as the user expects.
bool fontconfig_customised();

}  // namespace forms::fltk
