// The control kinds as a whole: their printed table is reviewed and committed, so any change of a
// kind's properties, events or focus shows as a change of kinds.txt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "forms/kind.h"

namespace {

TEST(Kinds, TheirTableIsTheReviewedOne) {
    std::ostringstream printed;
    forms::print_kinds(printed);
    std::ifstream file(KINDS_TABLE);
    ASSERT_TRUE(file) << "cannot open " << KINDS_TABLE;
    std::ostringstream reviewed;
    reviewed << file.rdbuf();
    EXPECT_EQ(printed.str(), reviewed.str())
        << "The kinds changed. If that is meant, review the table above and put it into "
        << KINDS_TABLE;
}

TEST(Kinds, EachIsRegisteredUnderItsOwnKindAndName) {
    for (const forms::ControlKind* kind : forms::control_kinds()) {
        EXPECT_EQ(&forms::control_kind(kind->kind()), kind) << kind->name();
        EXPECT_EQ(forms::kind_from_name(kind->name()), kind->kind()) << kind->name();
        EXPECT_EQ(forms::kind_name(kind->kind()), kind->name());
    }
}

}  // namespace
