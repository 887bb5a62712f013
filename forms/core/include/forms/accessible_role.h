// What a control is to assistive technology: its role, and the states it can be in. Each kind
// gives its own (forms/kind.h); the accessible tree (forms/accessible.h) publishes them.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace forms {
class Control;
}

namespace forms::accessible {

enum class Role {
    Frame,
    Panel,
    PushButton,
    CheckBox,
    RadioButton,
    ScrollBar,
    Label,
    Text,
    Image,
    Graphic,
    // A box around controls with no meaning of its own: a frame whose caption names what it
    // holds is their label, not a group, so that the caption is said once.
    Filler
};
std::string_view role_name(Role role);  // as screen readers say it: "push button"

enum class State : std::uint32_t {
    Enabled = 1u << 0,
    Focusable = 1u << 1,
    Focused = 1u << 2,
    Checkable = 1u << 3,
    Checked = 1u << 4,
    Indeterminate = 1u << 5,
    Showing = 1u << 6,
    Visible = 1u << 7,
    Editable = 1u << 8,
    MultiLine = 1u << 9,
    SingleLine = 1u << 10,
    Horizontal = 1u << 11,
    Active = 1u << 12,  // the window has the keyboard
};

class States {
  public:
    States() = default;
    bool has(State state) const { return (bits_ & static_cast<std::uint32_t>(state)) != 0; }
    States& set(State state, bool on = true) {
        if (on) {
            bits_ |= static_cast<std::uint32_t>(state);
        } else {
            bits_ &= ~static_cast<std::uint32_t>(state);
        }
        return *this;
    }
    std::uint32_t bits() const { return bits_; }
    friend bool operator==(const States&, const States&) = default;

  private:
    std::uint32_t bits_ = 0;
};
std::string_view state_name(State state);
// Every state, in the order of the enumeration.
inline constexpr std::array<State, 13> all_states = {
    State::Enabled,       State::Focusable,  State::Focused, State::Checkable, State::Checked,
    State::Indeterminate, State::Showing,    State::Visible, State::Editable,  State::MultiLine,
    State::SingleLine,    State::Horizontal, State::Active,
};

enum class RelationKind { MemberOf, LabelFor, LabelledBy, ControllerFor, ControlledBy };
std::string_view relation_name(RelationKind kind);  // "labelled by"

struct Relation {
    using enum RelationKind;
    RelationKind kind{};
    std::vector<Control*> targets;
};

struct Range {
    double value = 0, minimum = 0, maximum = 0, step = 0;
};

// What a change of a stored value tells screen readers, as a kind sees it: a state turned on
// or off, a new value within the range, an edit of the text, or the node come or gone.
struct Change {
    enum class What { State, Value, Text, Node };
    What what{};
    State state{};
    bool on = false;
};

}  // namespace forms::accessible
