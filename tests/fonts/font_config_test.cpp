// The configuration built in memory gives the faces the window uses exactly as the system's
// configuration does, file and drawing properties alike, and hands over to the system's
// configuration for a face it does not have.
#include "font_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using forms::fltk::Face;
using forms::fltk::FontConfig;

// What fontconfig picks for a face at a size, and everything that decides how it is drawn.
std::string match(FcConfig* config, const Face& face, double pixel_size) {
    FcPattern* pattern = FontConfig::request(face, pixel_size);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (found == nullptr) return "no match";
    FcChar8* text = FcPatternFormat(
        found, reinterpret_cast<const FcChar8*>("%{file} %{index} %{family} %{style} %{weight} "
                                                "%{slant} %{width} %{pixelsize} %{antialias} "
                                                "%{hinting} %{hintstyle} %{autohint} %{rgba} "
                                                "%{lcdfilter} %{embolden} %{embeddedbitmap} "
                                                "%{matrix} %{fontfeatures}"));
    std::string described = reinterpret_cast<const char*>(text);
    FcStrFree(text);
    FcPatternDestroy(found);
    return described;
}

class FontConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (forms::fltk::fontconfig_customised()) {
            GTEST_SKIP() << "this machine's fontconfig is customised: the system's is used";
        }
        system_ = FcInitLoadConfigAndFonts();
        ASSERT_NE(system_, nullptr);
    }
    void TearDown() override {
        if (system_ != nullptr) FcConfigDestroy(system_);
    }
    FcConfig* system_ = nullptr;
};

const std::vector<Face> kWindowFaces = {
    {"DejaVu Sans", false, false}, {"DejaVu Sans", true, false}, {"Liberation Sans", true, false}};

TEST_F(FontConfigTest, GivesTheWindowsFacesAsTheSystemConfigurationDoes) {
    FontConfig config;
    config.use(kWindowFaces);
    ASSERT_TRUE(config.small());
    FcConfig* current = FcConfigGetCurrent();
    // Below 7.5 pixels DejaVu Sans is drawn unhinted; the window's sizes are 13 and 16 at 96 DPI.
    for (const Face& face : kWindowFaces) {
        for (const double size : {6.0, 13.0, 16.0, 40.0}) {
            EXPECT_EQ(match(current, face, size), match(system_, face, size))
                << face.family << (face.bold ? " bold " : " ") << size;
        }
    }
    // A style of a family it holds, asked for later, is found there as well.
    const Face italic{"Liberation Sans", false, true};
    config.ensure(italic);
    EXPECT_TRUE(config.small());
    EXPECT_EQ(match(FcConfigGetCurrent(), italic, 13), match(system_, italic, 13));
}

TEST_F(FontConfigTest, HandsOverToTheSystemConfigurationForAFaceItLacks) {
    struct Case {
        const char* what;
        std::vector<Face> faces;
    };
    const std::vector<Case> cases = {
        {"a family that is not installed", {{"DejaVu Sans"}, {"No Such Face Anywhere"}}},
        // Named in the configuration, which is XML, or kept out of it.
        {"a name with XML's own characters", {{"DejaVu Sans"}, {"<Odd> & \"Face\" 'B'"}}},
        {"a name with a control character", {{"DejaVu Sans"}, {"Tab\tFace"}}},
        // The system's configuration makes the bold up by emboldening the light face.
        {"a style the family lacks", {{"DejaVu Sans Light", true, false}}},
    };
    for (const Case& c : cases) {
        FontConfig config;
        // Quietly: a missing face was never worth a message.
        ::testing::internal::CaptureStderr();
        config.use(c.faces);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_FALSE(config.small()) << c.what;
        for (const Face& face : c.faces) {
            EXPECT_EQ(match(FcConfigGetCurrent(), face, 13), match(system_, face, 13)) << c.what;
        }
    }
}

TEST_F(FontConfigTest, AFaceAskedForLaterThatItLacksBringsTheSystemConfiguration) {
    FontConfig config;
    config.use(kWindowFaces);
    ASSERT_TRUE(config.small());
    const Face other{"Nimbus Sans", false, false};
    config.ensure(other);
    EXPECT_FALSE(config.small());
    EXPECT_EQ(match(FcConfigGetCurrent(), other, 13), match(system_, other, 13));
}

}  // namespace
