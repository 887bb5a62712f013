// The presentation every backend reads: where a control lies in pixels, its values as numbers,
// its colours, font, a shape's look and an image's picture with what reading it said.
#include "forms/presentation/presentation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "forms/headless/headless.h"
#include "wmf_writer.h"

namespace {

using forms::PixelRect;
using forms::Prop;
using forms::painter::Hatch;
using forms::shape_drawing::Outline;
namespace presentation = forms::presentation;
using testing::HasSubstr;

constexpr const char* kDefinition = R"(
Form frmTest {
    ClientWidth: 3000 ClientHeight: 1500
    CommandButton cmdA { TabIndex: 0 Left: 22 Top: 23 Width: 735 Height: 495 }
    PictureBox picA {
        TabIndex: 2 Left: 150 Top: 300 Width: 1500 Height: 1200 BorderStyle: 1
        Shape shpA { Left: 30 Top: 45 Width: 495 Height: 495 BackStyle: 1 BackColor: 0x0000FF00 }
    }
    PictureBox picFlat {
        TabIndex: 3 Left: 1800 Top: 0 Width: 600 Height: 600 BorderStyle: 0
        Shape shpFlat { Left: 15 Top: 15 Width: 300 Height: 300 Shape: 3 FillStyle: 7
                        FillColor: 0x00FF0000 BackStyle: 0 BorderStyle: 0 }
    }
    Frame fraA {
        TabIndex: 4 Left: 300 Top: 150 Width: 1200 Height: 900
        Label lblA { TabIndex: 5 Left: 150 Top: 150 Width: 600 Height: 300 Alignment: 1
                     Font: { Face: "Arial" Size: 120000 Weight: 700 } }
    }
    Image imgGood { Left: 0 Top: 0 Width: 300 Height: 300 Picture: "good.wmf" }
    Image imgWarned { Left: 0 Top: 0 Width: 300 Height: 300 Picture: "warned.wmf" }
    Image imgBroken { Left: 0 Top: 0 Width: 300 Height: 300 Picture: "broken.wmf" }
    Image imgNone { Left: 0 Top: 0 Width: 300 Height: 300 }
    Image imgStretched { Left: 0 Top: 0 Width: 300 Height: 450 Picture: "good.wmf" Stretch: True }
    Image imgOwnSize { Left: 0 Top: 0 Width: 300 Height: 450 Picture: "good.wmf" BorderStyle: 1 }
    HScrollBar hsbA { TabIndex: 1 Left: 0 Top: 0 Width: 1500 Height: 255 Max: 100 }
    Timer timA { Enabled: True Interval: 100 }
}
)";

struct TestForm : forms::Form {};

class Presentation : public testing::Test {
  protected:
    Presentation() {
        good_ = wmf_test::WmfWriter().placeable(0, 0, 100, 100).rectangle(0, 0, 50, 50).bytes();
        warned_ = good_;
        wmf_test::put16(warned_, 20, 0x1234);  // a wrong placeable checksum: read, with a warning
        broken_ = {1, 2, 3};
        files_ = {{"good.wmf", good_}, {"warned.wmf", warned_}, {"broken.wmf", broken_}};
    }

    forms::headless::Session& started(double twips_per_pixel = 15) {
        forms::ProjectDescription d;
        d.title = "Test";
        d.startup_form = "frmTest";
        d.forms.push_back(
            {"frmTest", "test.form", kDefinition, [] { return std::make_unique<TestForm>(); }, {}});
        d.pictures = files_;
        session_.emplace(std::move(d), forms::headless::Options{twips_per_pixel});
        EXPECT_TRUE(session_->start());
        return *session_;
    }

    std::vector<std::uint8_t> good_, warned_, broken_;
    std::vector<forms::embedded::File> files_;
    std::optional<forms::headless::Session> session_;
};

TEST_F(Presentation, PlacesControlsInWindowPixelsThroughTheirContainers) {
    const struct {
        const char* control;
        double twips_per_pixel;
        PixelRect window, local;
    } cases[] = {
        // 22 twips is 1.47 pixels, 23 is 1.53: each rounds to the nearest.
        {"cmdA", 15, {1, 2, 49, 33}, {1, 2, 49, 33}},
        // Inside a picture box's 2-pixel border.
        {"shpA", 15, {10 + 2 + 2, 20 + 2 + 3, 33, 33}, {2, 3, 33, 33}},
        {"shpFlat", 15, {120 + 1, 0 + 1, 20, 20}, {1, 1, 20, 20}},
        // A frame has no border of its own to measure from.
        {"lblA", 15, {20 + 10, 10 + 10, 40, 20}, {10, 10, 40, 20}},
        // A form's rectangle is its client area.
        {"frmTest", 15, {0, 0, 200, 100}, {0, 0, 200, 100}},
        // At 120 DPI, 12 twips to the pixel.
        {"shpA", 12, {13 + 2 + 3, 25 + 2 + 4, 41, 41}, {3, 4, 41, 41}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " at " + std::to_string(c.twips_per_pixel));
        forms::headless::Session& s = started(c.twips_per_pixel);
        const forms::Control& control =
            std::string(c.control) == "frmTest" ? s.window().root() : s.control(c.control);
        EXPECT_EQ(forms::pixel_bounds(control, c.twips_per_pixel), c.window);
        EXPECT_EQ(forms::local_pixel_bounds(control, c.twips_per_pixel), c.local);
    }
}

TEST_F(Presentation, ANegativeSizeIsNoSize) {
    forms::headless::Session& s = started();
    s.runtime().set(s.control("cmdA"), Prop::Width, forms::Single{-300});
    EXPECT_EQ(forms::pixel_bounds(s.control("cmdA"), 15).width, 0);
}

TEST_F(Presentation, ReadsEveryStoredValueAsANumberByOneRule) {
    forms::headless::Session& s = started();
    const struct {
        const char* control;
        Prop prop;
        double number;
    } cases[] = {
        {"hsbA", Prop::Max, 100},         // Integer
        {"timA", Prop::Interval, 100},    // Long
        {"cmdA", Prop::Width, 735},       // Single
        {"timA", Prop::Enabled, -1},      // Boolean True: its raw value
        {"hsbA", Prop::Visible, -1},      // a default Boolean
        {"picFlat", Prop::BackColor, 0},  // not a number
        {"lblA", Prop::Caption, 0},       // not a number
        {"timA", Prop::Width, 0},         // a property the kind lacks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + std::string(forms::prop_name(c.prop)));
        EXPECT_EQ(forms::stored_number(s.control(c.control), c.prop), c.number);
    }
    s.runtime().set(s.control("timA"), Prop::Enabled, forms::False);
    EXPECT_EQ(forms::stored_number(s.control("timA"), Prop::Enabled), 0);
}

TEST_F(Presentation, GivesAShapesLookFromItsProperties) {
    forms::headless::Session& s = started();
    // An opaque green rectangle, the rest left at the defaults: a black border and no fill.
    const forms::shape_drawing::ShapeLook plain = presentation::shape_look(s.control("shpA"));
    EXPECT_EQ(plain.outline, Outline::Rectangle);
    ASSERT_TRUE(plain.back);
    EXPECT_EQ(*plain.back, (forms::painter::Colour{0, 255, 0}));
    EXPECT_FALSE(plain.fill);
    ASSERT_TRUE(plain.border);
    EXPECT_EQ(*plain.border, (forms::painter::Colour{0, 0, 0}));

    const forms::shape_drawing::ShapeLook set = presentation::shape_look(s.control("shpFlat"));
    EXPECT_EQ(set.outline, Outline::Circle);
    EXPECT_FALSE(set.back);
    EXPECT_FALSE(set.border);
    ASSERT_TRUE(set.fill);
    EXPECT_EQ(set.fill->hatch, Hatch::DiagonalCross);
    EXPECT_EQ(set.fill->ink.colour, (forms::painter::Colour{0, 0, 255}));  // 0x00BBGGRR

    // Each FillStyle code, as the shape's fill.
    const std::optional<Hatch> hatches[] = {std::nullopt,
                                            std::nullopt,
                                            Hatch::Horizontal,
                                            Hatch::Vertical,
                                            Hatch::BackwardDiagonal,
                                            Hatch::ForwardDiagonal,
                                            Hatch::Cross,
                                            Hatch::DiagonalCross};
    for (int code = 0; code < 8; ++code) {
        SCOPED_TRACE("FillStyle " + std::to_string(code));
        s.runtime().set(s.control("shpA"), Prop::FillStyle, forms::Integer(code));
        const auto fill = presentation::shape_look(s.control("shpA")).fill;
        EXPECT_EQ(fill.has_value(), code != 1);
        if (fill) {
            EXPECT_EQ(fill->hatch, hatches[code]);
        }
    }
}

TEST_F(Presentation, ColoursAtTheKindsDefaultAreLeftToTheToolkit) {
    forms::headless::Session& s = started();
    EXPECT_FALSE(presentation::chosen_colour(s.control("cmdA"), Prop::BackColor));
    EXPECT_EQ(presentation::colour(s.control("cmdA"), Prop::BackColor),
              (forms::painter::Colour{0xC0, 0xC0, 0xC0}));
    s.runtime().set(s.control("cmdA"), Prop::BackColor, forms::Colour{0x0000FF});
    EXPECT_EQ(presentation::chosen_colour(s.control("cmdA"), Prop::BackColor),
              forms::Colour{0x0000FF});
    EXPECT_EQ(presentation::colour(s.control("cmdA"), Prop::BackColor),
              (forms::painter::Colour{255, 0, 0}));
}

TEST_F(Presentation, FontsAreTheirStandInsAtTheDisplaysSize) {
    forms::headless::Session& s = started();
    const presentation::FontLook arial =
        presentation::font_look(presentation::font_of(s.control("lblA")), 15);
    EXPECT_EQ(arial.family, "Liberation Sans");
    EXPECT_TRUE(arial.bold);
    EXPECT_EQ(arial.pixels, 16);  // 12 points at 96 DPI
    EXPECT_EQ(presentation::font_look(presentation::font_of(s.control("lblA")), 12).pixels, 20);
    // A control without a font of its own is drawn in the default one.
    const presentation::FontLook fallback =
        presentation::font_look(presentation::font_of(s.control("timA")), 15);
    EXPECT_EQ(fallback.family, "DejaVu Sans");
    EXPECT_FALSE(fallback.bold);
    EXPECT_EQ(fallback.pixels, 11);  // 8.25 points
    EXPECT_EQ(fallback.css_families, R"("DejaVu Sans", "MS Sans Serif", sans-serif)");
}

TEST_F(Presentation, ReadsAnImagesPictureAndSaysWhatItTolerated) {
    forms::headless::Session& s = started();
    const presentation::PictureRead good = presentation::read_picture(s.control("imgGood"));
    ASSERT_TRUE(good.picture);
    EXPECT_FALSE(good.picture->records.empty());
    EXPECT_TRUE(good.messages.empty());

    const presentation::PictureRead warned = presentation::read_picture(s.control("imgWarned"));
    EXPECT_TRUE(warned.picture);
    ASSERT_EQ(warned.messages.size(), 1u);
    EXPECT_THAT(warned.messages[0], HasSubstr("the picture warned.wmf of imgWarned: "));
    EXPECT_THAT(warned.messages[0], HasSubstr("checksum"));
    EXPECT_THAT(warned.messages[0], HasSubstr("at byte 20"));

    const presentation::PictureRead broken = presentation::read_picture(s.control("imgBroken"));
    EXPECT_FALSE(broken.picture);
    ASSERT_EQ(broken.messages.size(), 1u);
    EXPECT_THAT(broken.messages[0], HasSubstr("cannot read the picture broken.wmf of imgBroken"));

    const presentation::PictureRead none = presentation::read_picture(s.control("imgNone"));
    EXPECT_FALSE(none.picture);
    EXPECT_TRUE(none.messages.empty());
}

// Stretch True plays the picture at the box's size; False at its own (100 x 100 pixels at 96 dots
// an inch, its placeable header says), cut to the box; BorderStyle 1 frames the box.
TEST_F(Presentation, AnImageIsStretchedOrAtItsOwnSizeAndFramedByItsBorderStyle) {
    const struct {
        const char* image;
        double twips_per_pixel;
        int width, height;
        bool border;
    } cases[] = {
        {"imgStretched", 15, 20, 30, false},
        {"imgOwnSize", 15, 100, 100, true},
        {"imgOwnSize", 12, 125, 125, true},  // 120 dots an inch
        {"imgStretched", 12, 25, 38, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " at " + std::to_string(c.twips_per_pixel));
        forms::headless::Session& s = started(c.twips_per_pixel);
        const presentation::PictureRead read = presentation::read_picture(s.control(c.image));
        ASSERT_TRUE(read.picture);
        const presentation::ImageLook look =
            presentation::image_look(s.control(c.image), &*read.picture, c.twips_per_pixel);
        EXPECT_EQ(look.width, c.width);
        EXPECT_EQ(look.height, c.height);
        EXPECT_EQ(look.border, c.border);
    }
    forms::headless::Session& s = started();
    EXPECT_EQ(presentation::picture_draw_failure(s.control("imgOwnSize"), "no memory"),
              "cannot draw the picture good.wmf of imgOwnSize: no memory");
}

}  // namespace
