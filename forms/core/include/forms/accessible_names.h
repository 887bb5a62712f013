// What a program tells screen readers about its controls beyond what they show: a name for a
// control without a caption or label of its own, the controls whose shown value another sets,
// a description read on demand, and what is announced when a handler changes what the window
// shows or sounds the beep. Each form's table lives in the program, beside its handlers'
// bindings: the words are the program's, the runtime decides when they are said.
//
// Descriptions and announcements are texts with fields in braces, read when they are said:
//   {ctl.Prop}             the property's value in words: a colour by its name in the table's
//                          `colours` (a colour not named there by the nearest named one),
//                          anything else as the conversion to text writes it
//   {ctl.Prop|yes|no}      a Boolean property as one of two words
//   {ctl.place|a|b|c}      where the control sits in its container: the top, middle or bottom
//                          third, by its centre
// A field that names no control or property, or is not one of these, is said as written, so
// that a mistake in the table is heard rather than hidden.
#pragma once

#include <string>
#include <vector>

#include "forms/values.h"

namespace forms::accessible {

struct Naming {
    std::string control;                  // as in the form's definition: "picChart"
    std::string name;                     // empty: the control keeps the name it has
    std::vector<std::string> controls{};  // the controls whose value this one sets
    std::string description{};            // read on demand; may hold fields
};

// A polite message, said once for one change made by a handler.
struct Announcement {
    std::string control;   // whose property changed: "imgChart"; empty for a beep
    std::string property;  // by its name: "Visible"; empty for a beep
    std::string text;      // may hold fields
    // For a beep: said when this handler sounds it; empty, when no other entry names the
    // handler that beeps (or the beep comes from no handler).
    std::string handler{};
};

struct ColourName {
    Colour colour;
    std::string name;
};

// A colour's name in the table, or the nearest named colour's (by the distance of their red,
// green and blue); empty when the table names none.
std::string colour_name(Colour colour, const std::vector<ColourName>& colours);

struct Accessibility {
    std::vector<Naming> names{};
    std::vector<Announcement> announcements{};
    std::vector<ColourName> colours{};
};

}  // namespace forms::accessible
