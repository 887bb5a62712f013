// The stand-in faces: which installed family is drawn for a named face, and the CSS value the
// page is given for it.
#include "forms/typeface/typeface.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using forms::typeface::Generic;

TEST(Typeface, NamedFacesHaveTheirStandIns) {
    struct Case {
        std::string face, family;
        Generic generic;
        std::string css;
    };
    const Case cases[] = {
        {"MS Sans Serif", "DejaVu Sans", Generic::SansSerif,
         R"("DejaVu Sans", "MS Sans Serif", sans-serif)"},
        {"Arial", "Liberation Sans", Generic::SansSerif,
         R"("Liberation Sans", "Arial", sans-serif)"},
        {"Times New Roman", "Liberation Serif", Generic::Serif,
         R"("Liberation Serif", "Times New Roman", serif)"},
        {"Courier New", "Liberation Mono", Generic::Monospace,
         R"("Liberation Mono", "Courier New", monospace)"},
        {"Symbol", "DejaVu Sans", Generic::SansSerif, R"("DejaVu Sans", "Symbol", sans-serif)"},
        // Face names are matched as the platform matches them, ignoring case.
        {"times new roman", "Liberation Serif", Generic::Serif,
         R"("Liberation Serif", "times new roman", serif)"},
        {"ARIAL", "Liberation Sans", Generic::SansSerif,
         R"("Liberation Sans", "ARIAL", sans-serif)"},
        // Anything else stands for itself, as a sans face.
        {"Gill Sans", "Gill Sans", Generic::SansSerif, R"("Gill Sans", sans-serif)"},
        {"Arial Black", "Arial Black", Generic::SansSerif, R"("Arial Black", sans-serif)"},
        {"", "", Generic::SansSerif, R"("", sans-serif)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(forms::typeface::installed_family(c.face), c.family);
        EXPECT_EQ(forms::typeface::generic_family(c.face), c.generic);
        EXPECT_EQ(forms::typeface::css_family_list(c.face), c.css);
        EXPECT_EQ(forms::typeface::stand_in(c.face) != nullptr, c.family != c.face);
    }
}

TEST(Typeface, AnyFaceNameStaysOneCssString) {
    // A definition's face name reaches the page's style: quotes, backslashes and control
    // characters must not end the string or open another declaration.
    const struct {
        std::string face, css;
    } cases[] = {
        {R"(My "Face")", R"("My \"Face\"", sans-serif)"},
        {R"(back\slash)", R"("back\\slash", sans-serif)"},
        {"Tab\tFace", R"("Tab\09 Face", sans-serif)"},
        {"new\nline; color: red", R"("new\0a line; color: red", sans-serif)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.face);
        EXPECT_EQ(forms::typeface::css_family_list(c.face), c.css);
    }
}

}  // namespace
