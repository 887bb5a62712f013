// Reading form definitions: what is accepted, and where and why the rest is refused.
#include "forms/definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "forms/errors.h"

namespace {

using forms::DefinitionError;
using forms::Kind;
using forms::Prop;

TEST(Definition, ReadsATreeWithAllValueKinds) {
    const auto definition = forms::read_definition(R"(
# a comment
Form frmTest {
    Caption: "A \"quoted\" caption"   # trailing comment
    ClientWidth: 5790
    BackColor: 0x00FF0000
    Frame fraOne {
        Caption: "One"
        Left: 12.5  Top: -20  Width: 100  Height: 100
        TabIndex: 0
        Font: { Face: "MS Sans Serif" Size: 97500 Weight: 700 Italic: False Charset: 161 }
        CheckBox chkA { TabIndex: 1 Caption: "A" }
    }
    Timer timTick { Enabled: False Interval: 100 }
    Image imgA { Picture: "ball" Visible: False Stretch: True }
}
)",
                                                   "test.form");
    const auto& window = definition.window;
    EXPECT_EQ(window.kind, Kind::Form);
    EXPECT_EQ(window.name, "frmTest");
    ASSERT_EQ(window.properties.size(), 3u);
    EXPECT_EQ(std::get<std::string>(window.properties[0].second), "A \"quoted\" caption");
    EXPECT_EQ(std::get<forms::Single>(window.properties[1].second), 5790.0f);
    EXPECT_EQ(std::get<forms::Colour>(window.properties[2].second).rgb, 0x00FF0000u);

    const auto controls = definition.controls();
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0]->name, "fraOne");
    EXPECT_EQ(controls[1]->name, "chkA");  // a container's children follow it directly
    EXPECT_EQ(controls[2]->name, "timTick");
    EXPECT_EQ(controls[3]->name, "imgA");
    EXPECT_EQ(controls[0]->line, 7);

    const auto& frame = *controls[0];
    EXPECT_EQ(std::get<forms::Single>(frame.properties[1].second), 12.5f);
    EXPECT_EQ(std::get<forms::Single>(frame.properties[2].second), -20.0f);
    const auto& font = std::get<forms::Font>(frame.properties.back().second);
    EXPECT_EQ(font.face, "MS Sans Serif");
    EXPECT_EQ(font.size, 97500);
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(font.italic);
    EXPECT_EQ(font.charset, 161);
    EXPECT_EQ(std::get<forms::Long>(controls[2]->properties[1].second), 100);
    EXPECT_EQ(std::get<forms::Picture>(controls[3]->properties[0].second).asset, "ball");
}

struct BadCase {
    const char* what;
    const char* text;
    int line;
    int column;
    const char* message;
};

const BadCase bad_cases[] = {
    {"empty", "", 1, 1, "expected a control kind, found the end of the text"},
    {"unknown kind", "Form f {\n  Slider sldA { }\n}", 2, 3, "unknown control kind 'Slider'"},
    {"not a form at the root", "Frame fraA { TabIndex: 0 }", 1, 1, "must start with a Form"},
    {"unknown property", "Form f {\n  Colour: 1\n}", 2, 3, "a Form has no property 'Colour'"},
    {"property of another kind", "Form f { Timer t { Caption: \"x\" } }", 1, 20,
     "a Timer has no property 'Caption'"},
    {"computed property", "Form f { PictureBox p { TabIndex: 0 ScaleHeight: 5 } }", 1, 37,
     "no property 'ScaleHeight'"},
    {"string for a number", "Form f { ClientWidth: \"wide\" }", 1, 23,
     "expected ClientWidth as a number, found a string"},
    {"number for a string", "Form f { Caption: 12 }", 1, 19, "expected Caption as a string"},
    {"not a boolean", "Form f { Timer t { Enabled: Yes } }", 1, 29,
     "expected True or False for Enabled"},
    {"integer out of range", "Form f { CheckBox c { TabIndex: 0 Value: 3 } }", 1, 42,
     "Value 3 lies outside 0..2"},
    {"Integer beyond 16 bits", "Form f { HScrollBar h { TabIndex: 0 Max: 40000 } }", 1, 42,
     "Max 40000 lies outside -32768..32767"},
    {"fraction for an integer", "Form f { Timer t { Interval: 2.5 } }", 1, 30,
     "takes a whole number"},
    {"colour too large", "Form f { BackColor: 0x01000000 }", 1, 21, "lies outside 0x00000000"},
    {"negative size", "Form f { Image i { Width: -1 } }", 1, 27, "Width -1 lies outside"},
    {"malformed number", "Form f { ClientWidth: 12x }", 1, 23, "'12x' is not a number"},
    {"duplicate name", "Form f {\n Timer t { }\n Timer t { }\n}", 3, 8,
     "the name 't' is already used on line 2"},
    {"control named like the form", "Form f { Timer f { } }", 1, 16, "'f' is already used"},
    {"duplicate TabIndex", "Form f {\n CheckBox a { TabIndex: 3 }\n CheckBox b { TabIndex: 3 }\n}",
     3, 25, "TabIndex 3 is already used by a"},
    {"missing TabIndex", "Form f { CheckBox a { Caption: \"a\" } }", 1, 36, "a needs a TabIndex"},
    {"child of a label", "Form f { Label l { TabIndex: 0 Timer t { } } }", 1, 32,
     "a Label (l) cannot contain controls"},
    {"child of a check box", "Form f { CheckBox c { TabIndex: 0 Image i { } } }", 1, 35,
     "a CheckBox (c) cannot contain controls"},
    {"form inside a frame", "Form f { Frame a { TabIndex: 0 Form g { } } }", 1, 32,
     "a Form cannot be placed inside"},
    {"property given twice", "Form f { Caption: \"a\" Caption: \"b\" }", 1, 23,
     "Caption is given twice"},
    {"missing colon", "Form f { Caption \"a\" }", 1, 18, "expected ':' after the property Caption"},
    {"missing closing brace", "Form f { Caption: \"a\"", 1, 22,
     "expected a property, a control or '}'"},
    {"text after the form", "Form f { } Form g { }", 1, 12, "expected the end of the text"},
    {"unterminated string", "Form f { Caption: \"abc\n }", 1, 19, "no closing"},
    {"unknown escape", "Form f { Caption: \"a\\n\" }", 1, 21, "unknown escape"},
    {"stray character", "Form f { Caption; }", 1, 17, "unexpected character ';'"},
    {"control character", "Form f {\x01}", 1, 9, "unexpected character 0x01"},
    {"font field unknown",
     "Form f { Frame a { TabIndex: 0 Font: { Face: \"x\" Size: 1 Colour: 2 } } }", 1, 58,
     "a font has no field 'Colour'"},
    {"font without a size", "Form f { Frame a { TabIndex: 0 Font: { Face: \"x\" } } }", 1, 38,
     "a font needs at least a Face and a Size"},
    {"font weight out of range",
     "Form f { Frame a { TabIndex: 0 Font: { Face: \"x\" Size: 1 Weight: 5000 } } }", 1, 66,
     "font Weight 5000 is not a whole number in 1..1000"},
    {"scroll value outside its range", "Form f { HScrollBar h { TabIndex: 0 Max: 10 Value: 20 } }",
     1, 55, "h: Value 20 lies outside Min..Max"},
    {"scroll value beyond a reversed range",
     "Form f { HScrollBar h { TabIndex: 0 Min: 5 Max: -5 Value: 6 } }", 1, 61,
     "h: Value 6 lies outside Min..Max"},
    {"scroll step of 0", "Form f { HScrollBar h { TabIndex: 0 SmallChange: 0 } }", 1, 50,
     "SmallChange 0 lies outside 1..32767"},
    {"page step of 0", "Form f { HScrollBar h { TabIndex: 0 LargeChange: 0 } }", 1, 50,
     "LargeChange 0 lies outside 1..32767"},
    {"interval beyond 16 bits", "Form f { Timer t { Interval: 65536 } }", 1, 30,
     "Interval 65536 lies outside 0..65535"},
    {"empty picture name", "Form f { Image i { Picture: \"\" } }", 1, 29, "asset name is empty"},
    {"name too long", "Form f { Timer t12345678901234567890123456789012345678901 { } }", 1, 16,
     "longer than 40"},
};

void PrintTo(const BadCase& c, std::ostream* out) { *out << c.what; }

class BadDefinition : public testing::TestWithParam<BadCase> {};

TEST_P(BadDefinition, IsRefusedWithItsPlaceAndReason) {
    const BadCase& c = GetParam();
    try {
        forms::read_definition(c.text, "bad.form");
        FAIL() << "accepted";
    } catch (const DefinitionError& error) {
        EXPECT_EQ(error.source(), "bad.form");
        EXPECT_EQ(error.line(), c.line) << error.what();
        EXPECT_EQ(error.column(), c.column) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDefinition, testing::ValuesIn(bad_cases), [](const auto& info) {
    std::string name;
    for (const char ch : std::string(info.param.what)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
});

// Frames nested `depth` deep inside the form, each on a line of its own.
std::string nested_frames(int depth) {
    std::string text = "Form f {\n";
    for (int i = 0; i < depth; ++i) {
        text += "Frame a" + std::to_string(i) + " { TabIndex: " + std::to_string(i) + "\n";
    }
    for (int i = 0; i < depth; ++i) text += "}\n";
    return text + "}\n";
}

TEST(Definition, AcceptsSixteenLevelsOfNestingAndRefusesTheSeventeenth) {
    const auto deepest = forms::read_definition(nested_frames(16), "deep.form");
    int depth = 0;
    for (const forms::ControlDefinition* c = &deepest.window; !c->children.empty();
         c = &c->children.front()) {
        ++depth;
    }
    EXPECT_EQ(depth, 16);
    try {
        forms::read_definition(nested_frames(17), "deeper.form");
        FAIL() << "accepted";
    } catch (const DefinitionError& error) {
        EXPECT_EQ(error.line(), 18) << error.what();  // the seventeenth frame
        EXPECT_EQ(error.column(), 1) << error.what();
        EXPECT_THAT(error.what(), testing::HasSubstr("controls are nested too deeply"));
    }
}

TEST(Definition, AcceptsTheEdgesOfEachRange) {
    const char* texts[] = {
        "Form f { HScrollBar h { TabIndex: 0 Max: 10 Value: 10 } }",
        "Form f { HScrollBar h { TabIndex: 0 Min: 10 Max: 10 Value: 10 } }",
        "Form f { HScrollBar h { TabIndex: 0 Min: 5 Max: -5 Value: -5 } }",
        "Form f { HScrollBar h { TabIndex: 0 Min: -32768 Max: 32767 Value: -32768 } }",
        "Form f { HScrollBar h { TabIndex: 0 SmallChange: 1 LargeChange: 32767 } }",
        "Form f { Timer t { Interval: 65535 } }",
        "Form f { Timer t { Interval: 0 } }",
        "Form f { CheckBox c { TabIndex: 32767 Value: 2 } }",
        "Form f { BackColor: 0x00FFFFFF }",
        "Form f { Shape s { Shape: 5 FillStyle: 7 BorderStyle: 6 } }",
    };
    for (const char* text : texts) {
        EXPECT_NO_THROW(forms::read_definition(text, "edge.form")) << text;
    }
}

}  // namespace
