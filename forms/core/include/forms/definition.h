// The form definition: a declarative text that describes a window and its controls as a tree.
//
//   Form frmMain {
//       Caption: "Settings"
//       ClientWidth: 4800
//       Frame fraSize {
//           Caption: "Size"
//           Font: { Face: "MS Sans Serif" Size: 97500 Weight: 700 Charset: 161 }
//           OptionButton optSmall { Caption: "Small" }
//       }
//   }
//
// A control is its kind, its name and a block of `Property: value` lines and nested controls.
// Values are integers (decimal or 0x hexadecimal), decimals, "strings", True and False, and
// records in braces (fonts). Colours are 0x00BBGGRR; pictures are asset names in quotes.
// `#` starts a comment that runs to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/schema.h"
#include "forms/values.h"

namespace forms {

struct ControlDefinition {
    Kind kind{};
    std::string name;
    int line = 0;
    int column = 0;
    std::vector<std::pair<Prop, Value>> properties;  // in the order written
    std::vector<ControlDefinition> children;         // in definition order

    // The value the definition gives, or null; the value it gives, else the property's default.
    const Value* find(Prop prop) const;
    const Value& value_or(const PropertyInfo& info) const;
};

struct FormDefinition {
    ControlDefinition window;  // kind Form

    // Every control but the window, container before its children: the creation order.
    std::vector<const ControlDefinition*> controls() const;
};

// Reads a definition; `source` names it in messages. Throws DefinitionError on anything it
// cannot accept, with the line and column where it stopped and what it expected there.
FormDefinition read_definition(std::string_view text, const std::string& source);

}  // namespace forms
