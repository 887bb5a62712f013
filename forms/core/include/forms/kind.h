// One control kind, whole: the properties it has, the events it raises, what its definition must
// satisfy, what the user can do to it, what follows a change of its values and whether it takes
// the focus. Each kind is one class in src/kinds/<kind>.cpp; src/kinds/registry.cpp lists them,
// one line each, in the order of `enum class Kind`.
//
// Adding a kind: its name in `enum class Kind` (schema.h), a file under src/kinds/ that derives
// from ControlKind and overrides only the rules it has (listed in forms/core/CMakeLists.txt), and
// its line in the registry. The test of the kinds' summary (print_kinds) then shows the new kind
// for review. A new rule is a new virtual beside its neighbours below, defaulting to "none".
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/accessible_role.h"
#include "forms/schema.h"
#include "forms/values.h"

namespace forms {

class Control;
struct ControlDefinition;

enum class ScrollAction { LineLeft, LineRight, PageLeft, PageRight };

// What happened to a control from outside the program: the user, or the clock for a timer.
struct Input {
    enum class What { Click, Scroll, Drag, Release, Set, Type, Tick };
    What what{};
    ScrollAction scroll{};  // Scroll: which arrow or which side of the thumb
    Integer position = 0;   // Drag: the value under the thumb; Set: the value set at once
    std::string text;       // Type: the control's whole text after typing

    static Input of(What what) {
        Input input;
        input.what = what;
        return input;
    }
};

// How a kind takes the focus.
enum class Focus {
    Never,  // not even with a TabIndex: frames, labels, images
    Tab,    // a Tab stop at its TabIndex while it is visible and enabled
    Group,  // the kind's controls in one container are one Tab stop; the arrows move in it
};

// The keys that the runtime and the kinds answer; any other key is the backend's own.
enum class Key { Tab, Enter, Space, Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The runtime's services that a kind's rules use.
class KindContext {
  public:
    virtual double twips_per_pixel() const = 0;
    // Stores a value that the user or the runtime changed, without the checks and the trace of a
    // program's write, then runs what follows a change (the kind's changed() rules, the backend).
    virtual void set_unchecked(Control& control, Prop prop, Value value) = 0;
    // Raises an event of the control. `nested`: at once, inside the running call; otherwise
    // after the running handler, if there is one.
    virtual void raise(Control& control, Event event, bool nested = false) = 0;
    // The timer's clock: ticks every `interval` milliseconds counted from now, or none. The
    // runtime passes both to the backend and remembers which timers run.
    virtual void start_timer(Control& timer, Long interval) = 0;
    virtual void stop_timer(Control& timer) = 0;
    virtual bool timer_running(const Control& timer) const = 0;
    // Moves the keyboard focus to a control.
    virtual void focus(Control& control) = 0;
    // Where the thumb stood when the user's current drag began; one drag at a time.
    virtual std::optional<Integer>& drag_start() = 0;
    // The system beep, for input a kind refuses.
    virtual void beep() = 0;

  protected:
    virtual ~KindContext() = default;
};

class ControlKind {
  public:
    struct Description {
        Kind kind{};
        std::string_view name;                 // as in definitions: "HScrollBar"
        std::vector<PropertyInfo> properties;  // in the order the summary lists them
        std::vector<Event> events;
        bool contains = false;  // holds controls of its own
        Focus focus = Focus::Never;
        accessible::Role role = accessible::Role::Panel;  // what a screen reader calls it
        std::vector<std::string_view> actions{};          // what one can ask it to do: "click"
        // Screen readers. A frame names and labels what it holds without a caption of its own,
        // and shows its caption as text (flat review reads it); a label names the control after
        // it in the Tab order; a control of a kind with node_while_hidden false leaves the tree
        // while it is hidden. A kind without a place on the screen (no Left) has no node.
        bool labels_children = false;
        bool labels_next = false;
        bool node_while_hidden = true;
    };

    explicit ControlKind(Description description) : d_(std::move(description)) {}
    virtual ~ControlKind() = default;
    ControlKind(const ControlKind&) = delete;
    ControlKind& operator=(const ControlKind&) = delete;

    Kind kind() const { return d_.kind; }
    std::string_view name() const { return d_.name; }
    std::span<const PropertyInfo> properties() const { return d_.properties; }
    const PropertyInfo* property(Prop prop) const;
    std::span<const Event> events() const { return d_.events; }
    bool raises(Event event) const;
    bool contains() const { return d_.contains; }
    Focus focus() const { return d_.focus; }
    accessible::Role role() const { return d_.role; }
    std::span<const std::string_view> actions() const { return d_.actions; }
    // The states a control's own values give it (checked, editable, ...); the tree adds those
    // that every kind shares (enabled, showing, focused, ...).
    virtual void states(const Control&, accessible::States&) const {}
    bool labels_children() const { return d_.labels_children; }
    bool labels_next() const { return d_.labels_next; }
    bool node_while_hidden() const { return d_.node_while_hidden; }
    // Whether the control has a node in the accessible tree now.
    bool has_node(const Control& control) const;
    // Its value within a range (a scroll bar), its text (a text box), and the relations its
    // kind gives it (the group of option buttons).
    virtual std::optional<accessible::Range> range(const Control&) const { return {}; }
    virtual std::optional<std::string> text(const Control&) const { return {}; }
    virtual void relations(const Control&, std::vector<accessible::Relation>&) const {}
    // What a change of one of its stored values tells screen readers (beyond the name, the
    // bounds and the enabled and showing states, which the tree follows for every kind).
    virtual void accessible_changes(const Control&, Prop, const Value& /*previous*/,
                                    std::vector<accessible::Change>&) const {}

    // Pixels on each side between the control's outer box and the area its children and its
    // drawing are measured from. Backends draw the border in this width.
    virtual int inner_border(const Control&) const { return 0; }

    // A control's definition, read as a whole: what is wrong with it beyond the types and ranges
    // of its single values, or nothing.
    virtual std::optional<std::string> check(const ControlDefinition&) const { return {}; }

    // A program write that passed the type and range of its property: why this kind refuses it,
    // or nothing.
    virtual std::optional<std::string> refuse(const Control&, Prop, const Value&) const {
        return {};
    }
    // The event a program write raises before it returns, or none; `previous` is the value the
    // write replaced.
    virtual std::optional<Event> raised_by_write(const Control&, Prop,
                                                 const Value& /*previous*/) const {
        return {};
    }

    // The control now exists with its definition's values.
    virtual void created(KindContext&, Control&) const {}
    // A stored value changed, by the program or by the user: what follows from it.
    virtual void changed(KindContext&, Control&, Prop) const {}
    // The user (or the clock) acted on the control; the runtime has checked that the program runs
    // and, for clicks, scrolls and drags, that the control and its containers accept input. By
    // default a click raises Click, where the kind has it.
    virtual void input(KindContext& context, Control& control, const Input& input) const;

    // A key pressed while the control has the focus (never Tab: the runtime moves the focus).
    // True when the kind answers it, with the same rules as the mouse. A key that acts on its
    // release comes here at the release.
    virtual bool key(KindContext&, Control&, Key) const { return false; }
    // Whether a held key's repeats act again, as a scroll bar's arrows do; a button is pressed
    // once per press, however long the key is held.
    virtual bool key_repeats(Key) const { return true; }
    // Whether the key acts when it is let go, as Space on a button: its press only holds the
    // control down, so that the user can still take it back by moving the focus away first.
    virtual bool acts_on_release(Key) const { return false; }
    // The control takes typed text (a text box): keys it does not answer are the backend's.
    virtual bool edits_text() const { return false; }
    // Notches of the mouse wheel over the control; positive: down, towards the end.
    virtual void wheel(KindContext&, Control&, int /*notches*/) const {}
    // Of a Group: whether this control is its selected one, where Tab enters the group.
    virtual bool selected(const Control&) const { return false; }

  private:
    Description d_;
};

// The rules of a kind, and of a control's kind.
const ControlKind& control_kind(Kind kind);
const ControlKind& kind_of(const Control& control);
// Every kind, in the order of `enum class Kind`.
std::span<const ControlKind* const> control_kinds();

// A plain-text table of every kind: what it holds, its focus, its events and its properties with
// their types, defaults and ranges. Kept under test so that a change of any kind shows in review.
void print_kinds(std::ostream& out);

}  // namespace forms
