// The accessible tree of a window: for each control what a screen reader is told (its role,
// name, states, value, text, relations, bounds and actions), and the notifications that every
// change of a stored value sends. Toolkit-free; platform adapters publish it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/accessible_role.h"
#include "forms/accessible_text.h"
#include "forms/control.h"

namespace forms::accessible {

// In pixels, from the top-left corner of the window's client area.
struct Bounds {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// A text's caret and selection, in characters (not bytes) from the start of the text.
struct Caret {
    int offset = 0;
    int selection_start = 0, selection_end = 0;  // equal: nothing selected
    friend bool operator==(const Caret&, const Caret&) = default;
};

// A scroll bar's parts in window pixels, as every face lays them out (scroll_bar_layout,
// placement.h); a part the bar lacks (no arrows on a short bar, no track beside a thumb at an
// end) is 0 wide.
struct ScrollBarParts {
    Bounds line_left, page_left, thumb, page_right, line_right;
    friend bool operator==(const ScrollBarParts&, const ScrollBarParts&) = default;
};

struct Notification {
    enum class What {
        StateChanged,  // state, on
        ValueChanged,
        NameChanged,
        TextInserted,  // offset, length (characters), text
        TextDeleted,   // offset, length, text
        CaretMoved,    // offset
        SelectionChanged,
        BoundsChanged,  // offset: the node's index in its parent's
        FocusLost,
        FocusGained,
        // The control's node came into the tree, or to a new place among its parent's when a
        // move changed the reading order; offset: its index in its parent's children().
        ChildAdded,
        ChildRemoved,  // it left the tree, or its place (before coming to a new one); offset: where
                       // it was
        Alert,         // text: what the window says at once (a run-time error's report)
        // text: a polite message of the program's, said once, after what the user is hearing
        // (what a handler's change did); the window's node is the control.
        Announcement,
    };
    What what{};
    Control* control = nullptr;
    State state{};
    bool on = false;
    int offset = 0;
    int length = 0;
    std::string text;
};
std::string_view what_name(Notification::What what);

class Listener {
  public:
    virtual ~Listener() = default;
    virtual void notify(const Notification& notification) = 0;
};

// The tree is reached through virtual calls alone, so that an adapter loaded at run time
// needs none of the program's symbols.
class Tree {
  public:
    virtual ~Tree() = default;

    virtual Window& window() const = 0;
    // The controls that have a node: every control but the timers, in definition order.
    virtual std::vector<Control*> nodes() const = 0;
    // In reading order, the same for every face: rows, then columns (screen_order, placement.h).
    // The Tab order stays the definition's.
    virtual std::vector<Control*> children(const Control& control) const = 0;
    virtual Control* parent(const Control& control) const = 0;

    virtual Role role(const Control& control) const = 0;
    virtual std::string name(const Control& control) const = 0;
    // What the program says of a control when asked, read now; empty when it says nothing.
    virtual std::string description(const Control& control) const = 0;
    virtual States states(const Control& control) const = 0;
    virtual std::vector<Relation> relations(const Control& control) const = 0;
    virtual Bounds bounds(const Control& control) const = 0;
    virtual std::optional<Range> range(const Control& control) const = 0;
    // For a reader that offers a scroll bar's arrows, track and thumb as its parts; nothing for
    // other kinds.
    virtual std::optional<ScrollBarParts> scroll_bar_parts(const Control& control) const = 0;
    // The text of a text box, or the caption a frame shows; nothing for other kinds.
    virtual std::optional<std::string> text(const Control& control) const = 0;
    virtual Caret caret(const Control& control) const = 0;
    // Reading a text box (empty for other kinds). Offsets are characters.
    virtual TextSpan text_around(const Control& text_box, int offset, Boundary boundary,
                                 Side side) const = 0;
    virtual TextSpan text_of_granularity(const Control& text_box, int offset,
                                         Granularity granularity) const = 0;
    // In window pixels; nothing where the character is not shown (or not a text box's).
    virtual std::optional<Bounds> character_bounds(const Control& text_box, int offset) const = 0;
    virtual std::optional<Bounds> range_bounds(const Control& text_box, int start,
                                               int end) const = 0;
    // The character drawn at a point of the window, or nothing.
    virtual std::optional<int> offset_at_point(const Control& text_box, int x, int y) const = 0;
    // The one font and colours of the whole text.
    virtual TextAttributes text_attributes(const Control& text_box) const = 0;
    virtual std::vector<std::string> actions(const Control& control) const = 0;
    virtual Control* focused() const = 0;

    // From the backend: where a text box's caret is and whether the window has the keyboard,
    // which the runtime does not store.
    virtual void caret_moved(Control& text_box, Caret caret) = 0;
    // Where the backend draws a text box's characters; nullptr: the tree's own estimate from
    // the font's size. The layout must outlive the tree or be withdrawn first.
    virtual void set_text_layout(const Control& text_box, const TextLayout* layout) = 0;
    virtual void window_activated(bool active) = 0;
    // The backend shows a message the program stops on (a run-time error's report): said at once.
    virtual void alert(std::string text) = 0;

    // Assistive technology acting for the user; each is a user action. False when the
    // control cannot do it (no such action, a value out of range, input closed).
    virtual bool do_action(Control& control, int index) = 0;
    virtual bool set_value(Control& control, double value) = 0;
    virtual bool set_text(Control& text_box, std::string text) = 0;

    virtual void add_listener(Listener& listener) = 0;
    virtual void remove_listener(Listener& listener) = 0;
};

// The tree of a window; it watches the window's stored values until it is destroyed.
std::unique_ptr<Tree> make_tree(Window& window);

// Characters in UTF-8 text, and the byte offset of a character offset (inline: the adapter
// module uses them and links nothing of the runtime).
inline bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

inline int character_count(std::string_view text) {
    int count = 0;
    for (char c : text) count += is_continuation(c) ? 0 : 1;
    return count;
}

inline std::size_t byte_offset(std::string_view text, int characters) {
    int n = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (is_continuation(text[at])) continue;
        if (n++ == characters) return at;
    }
    return text.size();
}

}  // namespace forms::accessible
