// The test page's address: which query asks for which fault.
#include "forms/web/faults.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using forms::Access;
using forms::Prop;

TEST(AddressFault, OnlyAWholeFaultKeyNamesOne) {
    for (const char* query :
         {"", "?", "?default=1", "?default=lblPick.Caption.write", "?xfault=lblPick.Caption.write",
          "?faults=lblPick.Caption.write", "?a=1&b=fault=lblPick.Caption.write"}) {
        EXPECT_FALSE(forms::web::fault_from_query(query)) << query;
    }
}

TEST(AddressFault, NamesTheControlPropertyAccessAndCount) {
    struct Case {
        const char* query;
        const char* control;
        Prop prop;
        Access access;
        int skip;
    };
    for (const Case& c : {
             Case{"?fault=lblPick.Caption.write", "lblPick", Prop::Caption, Access::Write, 0},
             Case{"?fault=shpBall.Height.read.3", "shpBall", Prop::Height, Access::Read, 3},
             Case{"?default=1&fault=txtBox.Text.read&x", "txtBox", Prop::Text, Access::Read, 0},
         }) {
        const auto fault = forms::web::fault_from_query(c.query);
        ASSERT_TRUE(fault) << c.query;
        EXPECT_EQ(fault->control, c.control) << c.query;
        EXPECT_EQ(fault->prop, c.prop) << c.query;
        EXPECT_EQ(fault->access, c.access) << c.query;
        EXPECT_EQ(fault->skip, c.skip) << c.query;
    }
}

TEST(AddressFault, AFaultNamedWronglyIsAnError) {
    for (const char* query : {"?fault", "?fault=", "?fault=lblPick", "?fault=lblPick.Caption",
                              "?fault=lblPick.Nothing.write", "?fault=lblPick.Caption.change",
                              "?fault=lblPick.Caption.read.-1", "?fault=lblPick.Caption.read.x",
                              "?fault=lblPick.Caption.read.", "?fault=lblPick.Caption.read.1.2",
                              "?fault=.Caption.read"}) {
        EXPECT_THROW(forms::web::fault_from_query(query), std::invalid_argument) << query;
    }
}

}  // namespace
