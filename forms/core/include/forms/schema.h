// The names of control kinds, properties and events, and what one property of one kind is. The
// rules of each kind are in kind.h; the functions at the end are short ways to them.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "forms/values.h"

namespace forms {

enum class Kind {
    Form,
    Frame,
    OptionButton,
    CommandButton,
    Timer,
    PictureBox,
    Shape,
    HScrollBar,
    Label,
    CheckBox,
    TextBox,
    Image,
};

enum class Prop {
    Caption,
    Left,
    Top,
    Width,
    Height,
    ClientLeft,
    ClientTop,
    ClientWidth,
    ClientHeight,
    TabIndex,
    Font,
    BackColor,
    ForeColor,
    FillColor,
    FillStyle,
    BorderColor,
    BorderStyle,
    BackStyle,
    Visible,
    Enabled,
    Value,
    Interval,
    ScaleMode,
    ScaleWidth,
    ScaleHeight,
    Shape,
    Min,
    Max,
    SmallChange,
    LargeChange,
    Alignment,
    Text,
    MultiLine,
    ScrollBars,
    Picture,
    Stretch,
};

enum class Event { Load, Click, Timer, Change, Scroll };

std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);
std::string_view prop_name(Prop prop);
std::optional<Prop> prop_from_name(std::string_view name);
std::string_view event_name(Event event);
std::optional<Event> event_from_name(std::string_view name);

// What one property of one kind is: its type, the range a definition may give it, its default.
struct PropertyInfo {
    Prop prop;
    Type type;
    Value default_value;
    double min = 0;  // numeric range accepted from a form definition
    double max = 0;
    bool in_definition = true;  // false: computed by the runtime, never stored in a definition
};

// What control_kind(kind) says (kind.h).
std::span<const PropertyInfo> properties_of(Kind kind);
const PropertyInfo* find_property(Kind kind, Prop prop);
bool raises(Kind kind, Event event);
bool can_contain(Kind kind);     // the window, frames and picture boxes hold controls
bool can_take_focus(Kind kind);  // with the Tab key

// The most text a text box holds, in bytes of UTF-8: typing stays quick at this size whatever
// the shape of the text. Text beyond it is refused with the beep.
inline constexpr std::size_t kTextBoxCapacity = 64 * 1024;

}  // namespace forms
