#include "forms/accessible.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "accessible_words.h"
#include "forms/kind.h"
#include "forms/placement.h"
#include "forms/runtime.h"

namespace forms::accessible {

std::string_view role_name(Role role) {
    switch (role) {
        case Role::Frame:
            return "frame";
        case Role::Panel:
            return "panel";
        case Role::PushButton:
            return "push button";
        case Role::CheckBox:
            return "check box";
        case Role::RadioButton:
            return "radio button";
        case Role::ScrollBar:
            return "scroll bar";
        case Role::Label:
            return "label";
        case Role::Text:
            return "text";
        case Role::Image:
            return "image";
        case Role::Graphic:
            return "graphic";
        case Role::Filler:
            return "filler";
    }
    return "?";
}

std::string_view state_name(State state) {
    switch (state) {
        case State::Enabled:
            return "enabled";
        case State::Focusable:
            return "focusable";
        case State::Focused:
            return "focused";
        case State::Checkable:
            return "checkable";
        case State::Checked:
            return "checked";
        case State::Indeterminate:
            return "indeterminate";
        case State::Showing:
            return "showing";
        case State::Visible:
            return "visible";
        case State::Editable:
            return "editable";
        case State::MultiLine:
            return "multi line";
        case State::SingleLine:
            return "single line";
        case State::Horizontal:
            return "horizontal";
        case State::Active:
            return "active";
    }
    return "?";
}

std::string_view relation_name(RelationKind kind) {
    switch (kind) {
        case RelationKind::MemberOf:
            return "member of";
        case RelationKind::LabelFor:
            return "label for";
        case RelationKind::LabelledBy:
            return "labelled by";
        case RelationKind::ControllerFor:
            return "controller for";
        case RelationKind::ControlledBy:
            return "controlled by";
    }
    return "?";
}

std::string_view what_name(Notification::What what) {
    using W = Notification::What;
    switch (what) {
        case W::StateChanged:
            return "state-changed";
        case W::ValueChanged:
            return "value-changed";
        case W::NameChanged:
            return "name-changed";
        case W::TextInserted:
            return "text-inserted";
        case W::TextDeleted:
            return "text-deleted";
        case W::CaretMoved:
            return "caret-moved";
        case W::SelectionChanged:
            return "selection-changed";
        case W::BoundsChanged:
            return "bounds-changed";
        case W::FocusLost:
            return "focus-lost";
        case W::FocusGained:
            return "focus-gained";
        case W::ChildAdded:
            return "child-added";
        case W::ChildRemoved:
            return "child-removed";
        case W::Alert:
            return "alert";
        case W::Announcement:
            return "announcement";
    }
    return "?";
}

namespace {

using W = Notification::What;

bool flag(const Control& control, Prop prop) { return !control.has(prop) || control.boolean(prop); }

Notification plain(Notification::What what, Control* control) {
    Notification n;
    n.what = what;
    n.control = control;
    return n;
}

Notification state_change(Control* control, State state, bool on) {
    Notification n = plain(Notification::What::StateChanged, control);
    n.state = state;
    n.on = on;
    return n;
}

class WindowTree final : public Tree, public StoreObserver {
  public:
    explicit WindowTree(Window& window) : window_(window) {
        window_.observe(this);
        for (const auto& control : window_.controls()) {
            if (!control->children().empty()) orders_[control.get()] = placed_children(*control);
        }
        // The program's names and relations for this form, by control.
        if (const FormClass* form = window_.runtime().form_class(window_.form_name())) {
            said_ = form->accessibility;
            for (const Naming& naming : said_.names) {
                Control* control = window_.find(naming.control);
                if (control == nullptr) continue;  // a table naming a control that went away
                if (!naming.name.empty()) names_[control] = naming.name;
                if (!naming.description.empty()) descriptions_[control] = naming.description;
                for (const std::string& target : naming.controls) {
                    if (Control* other = window_.find(target)) {
                        controls_[control].push_back(other);
                        controlled_by_[other].push_back(control);
                    }
                }
            }
        }
    }
    ~WindowTree() override {
        if (window_.observer() == this) window_.observe(nullptr);
    }

    Window& window() const override { return window_; }

    std::vector<Control*> nodes() const override {
        std::vector<Control*> out;
        for (const auto& control : window_.controls()) {
            if (in_tree(*control)) out.push_back(control.get());
        }
        return out;
    }

    std::vector<Control*> children(const Control& control) const override {
        std::vector<Control*> out;
        for (Control* child : placed_children(control)) {
            if (in_tree(*child)) out.push_back(child);
        }
        return out;
    }

    Control* parent(const Control& control) const override { return control.container(); }

    Role role(const Control& control) const override {
        return gives_caption(control) ? Role::Filler : kind_of(control).role();
    }

    std::string name(const Control& control) const override {
        if (const auto given = names_.find(&control); given != names_.end()) return given->second;
        if (gives_caption(control)) return {};
        if (const Control* source = named_by(control)) return source->string(Prop::Caption);
        return {};
    }

    std::string description(const Control& control) const override {
        const auto found = descriptions_.find(&control);
        return found == descriptions_.end() ? std::string{}
                                            : fill_fields(found->second, *this, said_.colours);
    }

    States states(const Control& control) const override {
        States s;
        const bool enabled = enabled_along(control, nullptr, false);
        const bool showing = showing_along(control, nullptr, false);
        s.set(State::Enabled, enabled);
        s.set(State::Visible, flag(control, Prop::Visible));
        s.set(State::Showing, showing);
        s.set(State::Focusable, can_take_focus(control.kind()) && enabled && showing);
        s.set(State::Focused, window_.focused() == &control);
        s.set(State::Active, &control == &window_.root() && active_);
        kind_of(control).states(control, s);
        return s;
    }

    std::vector<Relation> relations(const Control& control) const override {
        std::vector<Relation> out;
        kind_of(control).relations(control, out);
        const Control* container = control.container();
        if (kind_of(control).labels_children()) {
            Relation labels{Relation::LabelFor, {}};
            for (Control* child : children(control)) {
                if (named_by(*child) == &control) labels.targets.push_back(child);
            }
            if (!labels.targets.empty()) out.push_back(std::move(labels));
        }
        // Labelled by what names it; a control with a caption of its own says that alone, so
        // that a group's name is said once, by the group.
        if (container != nullptr && named_by(control) == container) {
            out.push_back({Relation::LabelledBy, {const_cast<Control*>(container)}});
        }
        if (Control* label = label_naming(control)) {
            out.push_back({Relation::LabelledBy, {label}});
        }
        for (Control& other : labelled_by_this(control)) {
            out.push_back({Relation::LabelFor, {&other}});
        }
        // What the program says one control sets in another.
        if (const auto found = controls_.find(&control); found != controls_.end()) {
            out.push_back({Relation::ControllerFor, found->second});
        }
        if (const auto found = controlled_by_.find(&control); found != controlled_by_.end()) {
            out.push_back({Relation::ControlledBy, found->second});
        }
        return out;
    }

    Bounds bounds(const Control& control) const override {
        const PixelRect r = pixel_bounds(control, window_.runtime().twips_per_pixel());
        return {r.x, r.y, r.width, r.height};
    }

    std::optional<Range> range(const Control& control) const override {
        return kind_of(control).range(control);
    }

    std::optional<ScrollBarParts> scroll_bar_parts(const Control& control) const override {
        if (role(control) != Role::ScrollBar) return std::nullopt;
        const Bounds b = bounds(control);
        const ScrollBarLayout l = scroll_bar_layout(control, b.width, b.height);
        const auto part = [&](int from, int to) {
            return Bounds{b.x + from, b.y, to - from, b.height};
        };
        const int thumb_end = l.thumb_x + l.thumb_width;
        return ScrollBarParts{
            part(0, l.arrow), part(l.track_x, l.thumb_x), part(l.thumb_x, thumb_end),
            part(thumb_end, l.track_x + l.track_width), part(l.width - l.arrow, l.width)};
    }

    std::optional<std::string> text(const Control& control) const override {
        // A frame's caption is also its text, so that reading the window line by line finds it.
        if (kind_of(control).labels_children() && control.has(Prop::Caption)) {
            return control.string(Prop::Caption);
        }
        return kind_of(control).text(control);
    }

    Caret caret(const Control& control) const override {
        const auto found = carets_.find(&control);
        Caret c = found == carets_.end() ? Caret{} : found->second;
        // The text may have shrunk since the backend last said where the caret is.
        const int end = text(control) ? character_count(*text(control)) : 0;
        c.offset = std::clamp(c.offset, 0, end);
        c.selection_start = std::clamp(c.selection_start, 0, end);
        c.selection_end = std::clamp(c.selection_end, 0, end);
        return c;
    }

    TextSpan text_around(const Control& control, int offset, Boundary boundary,
                         Side side) const override {
        const auto t = text(control);
        if (!t) return {};
        return accessible::text_around(*t, offset, boundary, side, line_starts(control));
    }

    TextSpan text_of_granularity(const Control& control, int offset,
                                 Granularity granularity) const override {
        const auto t = text(control);
        if (!t) return {};
        return accessible::text_of_granularity(*t, offset, granularity, line_starts(control));
    }

    std::optional<Bounds> character_bounds(const Control& control, int offset) const override {
        const auto t = text(control);
        if (!t || offset < 0 || offset > character_count(*t)) return std::nullopt;
        if (const TextLayout* layout = layout_of(control)) {
            const auto box = layout->character(offset);
            if (!box) return std::nullopt;
            return Bounds{box->x, box->y, box->width, box->height};
        }
        // No layout from the backend: a grid of cells as wide as half the font's size.
        const Bounds outer = bounds(control);
        const double em =
            text_attributes(control).points * 20 / window_.runtime().twips_per_pixel();
        const int width = std::max(1, static_cast<int>(std::lround(em / 2)));
        const int height = std::max(1, static_cast<int>(std::ceil(em * 1.25)));
        const std::string_view s = *t;
        int line = 0, column = 0;
        for (std::size_t at = 0, n = 0; at < s.size() && static_cast<int>(n) < offset; ++at) {
            if (is_continuation(s[at])) continue;
            ++n;
            if (s[at] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return Bounds{outer.x + text_margin + column * width, outer.y + text_margin + line * height,
                      width, height};
    }

    std::optional<Bounds> range_bounds(const Control& control, int start, int end) const override {
        std::optional<Bounds> out;
        for (int at = start; at < end; ++at) {
            const auto b = character_bounds(control, at);
            if (!b) continue;
            if (!out) {
                out = b;
                continue;
            }
            const int right = std::max(out->x + out->width, b->x + b->width);
            const int bottom = std::max(out->y + out->height, b->y + b->height);
            out->x = std::min(out->x, b->x);
            out->y = std::min(out->y, b->y);
            out->width = right - out->x;
            out->height = bottom - out->y;
        }
        return out;
    }

    std::optional<int> offset_at_point(const Control& control, int x, int y) const override {
        const auto t = text(control);
        if (!t) return std::nullopt;
        const int n = character_count(*t);
        for (int at = 0; at < n; ++at) {
            const auto b = character_bounds(control, at);
            if (b && x >= b->x && y >= b->y && x < b->x + b->width && y < b->y + b->height) {
                return at;
            }
        }
        return std::nullopt;
    }

    TextAttributes text_attributes(const Control& control) const override {
        TextAttributes a;
        if (!control.has(Prop::Font)) return a;
        const Font& font = std::get<Font>(control.value(Prop::Font));
        a.family = font.face;
        // What the screen shows, where the backend draws another face in its place.
        if (const TextLayout* layout = layout_of(control); layout && !layout->family().empty()) {
            a.family = layout->family();
        }
        a.points = font.points();
        a.weight = font.weight;
        a.italic = font.italic;
        a.underline = font.underline;
        a.strikethrough = font.strikethrough;
        if (control.has(Prop::ForeColor)) a.foreground = control.colour(Prop::ForeColor).rgb;
        if (control.has(Prop::BackColor)) a.background = control.colour(Prop::BackColor).rgb;
        return a;
    }

    void set_text_layout(const Control& control, const TextLayout* layout) override {
        if (layout != nullptr) {
            layouts_[&control] = layout;
        } else {
            layouts_.erase(&control);
        }
    }

    std::vector<std::string> actions(const Control& control) const override {
        const auto actions = kind_of(control).actions();
        return {actions.begin(), actions.end()};
    }

    Control* focused() const override { return window_.focused(); }

    void focus_moved(Control* lost, Control* focused) override {
        if (lost != nullptr) {
            send(state_change(lost, State::Focused, false));
            send(plain(W::FocusLost, lost));
        }
        if (focused != nullptr) {
            send(state_change(focused, State::Focused, true));
            send(plain(W::FocusGained, focused));
        }
    }

    void caret_moved(Control& text_box, Caret caret) override {
        const Caret before = this->caret(text_box);
        carets_[&text_box] = caret;
        if (caret.offset != before.offset) {
            Notification moved = plain(W::CaretMoved, &text_box);
            moved.offset = caret.offset;
            send(moved);
        }
        const bool had = before.selection_start != before.selection_end;
        const bool has = caret.selection_start != caret.selection_end;
        if ((had || has) && (before.selection_start != caret.selection_start ||
                             before.selection_end != caret.selection_end)) {
            send(plain(W::SelectionChanged, &text_box));
        }
    }

    void window_activated(bool active) override {
        if (active == active_) return;
        active_ = active;
        send(state_change(&window_.root(), State::Active, active));
        // Back at the front (or shown for the first time): the focused control is said again,
        // as a screen reader follows the window and then its focus.
        if (Control* focused = active ? window_.focused() : nullptr) {
            send(state_change(focused, State::Focused, true));
            send(plain(W::FocusGained, focused));
        }
    }

    void alert(std::string text) override {
        Notification n = plain(W::Alert, &window_.root());
        n.text = std::move(text);
        send(n);
    }

    bool do_action(Control& control, int index) override {
        if (index != 0 || actions(control).empty() || !accepting(control)) return false;
        window_.runtime().user_click(control);
        return true;
    }

    bool set_value(Control& control, double value) override {
        const auto r = range(control);
        if (!r || !accepting(control) || !std::isfinite(value)) return false;
        const double whole = std::nearbyint(value);
        if (whole < r->minimum || whole > r->maximum) return false;
        window_.runtime().user_set_value(control, static_cast<Integer>(whole));
        return true;
    }

    bool set_text(Control& control, std::string text) override {
        if (!kind_of(control).edits_text() || !accepting(control)) return false;
        window_.runtime().user_type(control, std::move(text));
        return true;
    }

    void add_listener(Listener& listener) override { listeners_.push_back(&listener); }
    void remove_listener(Listener& listener) override { std::erase(listeners_, &listener); }

    void beeped(std::string_view handler) override {
        if (!by_handler()) return;
        const Announcement* said = nullptr;
        for (const Announcement& a : said_.announcements) {
            if (!a.control.empty()) continue;
            if (a.handler == handler) {
                said = &a;
                break;
            }
            if (a.handler.empty() && said == nullptr) said = &a;
        }
        if (said != nullptr) announce(said->text);
    }

    void stored(Control& control, Prop prop, const Value& previous) override {
        if (control.value(prop) == previous) return;
        changed(control, prop, previous);
        // Said after what the change itself sends: a picture has come before it is announced.
        if (by_handler()) {
            for (const Announcement& a : said_.announcements) {
                if (a.control == control.name() && a.property == prop_name(prop)) announce(a.text);
            }
        }
    }

  private:
    void changed(Control& control, Prop prop, const Value& previous) {
        if (!in_tree(control) && !(prop == Prop::Visible && comes_and_goes(control))) return;
        switch (prop) {
            case Prop::Caption:
                for (Control* node : nodes()) {
                    if (named_by(*node) == &control) send(plain(W::NameChanged, node));
                }
                break;
            case Prop::Enabled:
            case Prop::Visible:
                along_changed(control, prop, std::get<Boolean>(previous) == True);
                break;
            default:
                if (moves_control(prop)) {
                    reordered(control);
                    for_each_below(control,
                                   [&](Control& c) { send(child_change(W::BoundsChanged, c)); });
                }
                break;
        }
        std::vector<Change> changes;
        kind_of(control).accessible_changes(control, prop, previous, changes);
        for (const Change& change : changes) {
            switch (change.what) {
                case Change::What::State:
                    send(state_change(&control, change.state, change.on));
                    break;
                case Change::What::Value:
                    send(plain(W::ValueChanged, &control));
                    break;
                case Change::What::Text:
                    text_changed(control, std::get<std::string>(previous),
                                 *kind_of(control).text(control));
                    break;
                case Change::What::Node:
                    break;
            }
        }
    }

    // Pixels between a text box's edge and its first character, for the estimate.
    static constexpr int text_margin = 3;

    const TextLayout* layout_of(const Control& control) const {
        const auto found = layouts_.find(&control);
        return found == layouts_.end() ? nullptr : found->second;
    }
    std::vector<int> line_starts(const Control& control) const {
        const TextLayout* layout = layout_of(control);
        return layout != nullptr ? layout->line_starts() : std::vector<int>{};
    }

    // What a handler does while the window runs is announced; the load's set-up is not.
    bool by_handler() const {
        return window_.runtime().phase() == Phase::Running &&
               !window_.runtime().running_handler().empty();
    }

    void announce(const std::string& text) {
        Notification n = plain(W::Announcement, &window_.root());
        n.text = fill_fields(text, *this, said_.colours);
        if (!n.text.empty()) send(n);
    }

    void send(Notification notification) {
        // A listener may remove itself while it is told.
        const std::vector<Listener*> listeners = listeners_;
        for (Listener* listener : listeners) listener->notify(notification);
    }

    // Whether a control has a node: its kind's rule, and its container's.
    bool in_tree(const Control& control) const {
        for (const Control* c = &control; c != nullptr; c = c->container()) {
            if (!kind_of(*c).has_node(*c)) return false;
        }
        return true;
    }
    // A control whose node comes and goes as it is shown and hidden.
    bool comes_and_goes(const Control& control) const {
        return !kind_of(control).node_while_hidden() &&
               (control.container() == nullptr || in_tree(*control.container()));
    }

    // A container's controls that have a place, in the order they are read; hidden ones too.
    std::vector<Control*> placed_children(const Control& control) const {
        return screen_order(control.children(), window_.runtime().twips_per_pixel());
    }

    // The node's place among its parent's; `control` counted as if in the tree.
    Notification child_change(Notification::What what, Control& control) const {
        Notification n = plain(what, &control);
        if (control.container() != nullptr) {
            n.offset = place_in(placed_children(*control.container()), control);
        }
        return n;
    }
    int place_in(const std::vector<Control*>& order, const Control& control) const {
        int place = 0;
        for (Control* sibling : order) {
            if (sibling == &control) break;
            if (in_tree(*sibling)) ++place;
        }
        return place;
    }

    // A move that changes the order of a container's nodes: each node that changed places leaves
    // its old one and comes to its new one, so that an adapter's list stays the tree's.
    void reordered(Control& moved) {
        Control* container = moved.container();
        if (container == nullptr) return;
        std::vector<Control*>& known = orders_[container];  // the order before the move
        std::vector<Control*> now = placed_children(*container);
        if (known == now) return;
        std::vector<Control*> was = in_tree_of(known), is = in_tree_of(now);
        known = std::move(now);
        for (std::size_t i = 0; i < is.size() && i < was.size(); ++i) {
            if (was[i] == is[i]) continue;
            const auto from =
                std::find(was.begin() + static_cast<std::ptrdiff_t>(i), was.end(), is[i]);
            if (from == was.end()) continue;
            Notification removed = plain(W::ChildRemoved, is[i]);
            removed.offset = static_cast<int>(from - was.begin());
            send(removed);
            was.erase(from);
            was.insert(was.begin() + static_cast<std::ptrdiff_t>(i), is[i]);
            Notification added = plain(W::ChildAdded, is[i]);
            added.offset = static_cast<int>(i);
            send(added);
        }
    }
    std::vector<Control*> in_tree_of(const std::vector<Control*>& order) const {
        std::vector<Control*> out;
        for (Control* c : order) {
            if (in_tree(*c)) out.push_back(c);
        }
        return out;
    }

    // A control and what it holds, as far as they have nodes; `leaving`: the control itself
    // also when it has just left the tree (it is told so before it goes).
    template <class F>
    void for_each_below(Control& control, F&& f, bool leaving = false) {
        if (!leaving && !in_tree(control)) return;
        f(control);
        for (Control* child : control.children()) for_each_below(*child, f);
    }

    bool accepting(const Control& control) const {
        return window_.runtime().phase() == Phase::Running &&
               enabled_along(control, nullptr, false) && showing_along(control, nullptr, false);
    }

    // Whether a control is enabled (or showing), with one control of its chain taken to have
    // `assumed` in place of its stored value; `assume_for` nullptr: every value as stored.
    bool enabled_along(const Control& control, const Control* assume_for, bool assumed) const {
        for (const Control* c = &control; c != nullptr; c = c->container()) {
            if (!(c == assume_for ? assumed : flag(*c, Prop::Enabled))) return false;
        }
        return true;
    }
    bool showing_along(const Control& control, const Control* assume_for, bool assumed) const {
        if (window_.runtime().phase() != Phase::Running) return false;
        for (const Control* c = &control; c != nullptr; c = c->container()) {
            if (!(c == assume_for ? assumed : flag(*c, Prop::Visible))) return false;
        }
        return true;
    }

    void along_changed(Control& control, Prop prop, bool before) {
        const bool now = control.boolean(prop);
        // A control that is in the tree only while shown comes before its states are said, and
        // goes after.
        const bool coming_and_going = prop == Prop::Visible && comes_and_goes(control);
        if (coming_and_going && now) send(child_change(W::ChildAdded, control));
        if (prop == Prop::Visible) send(state_change(&control, State::Visible, now));
        for_each_below(
            control,
            [&](Control& c) {
                const bool was = prop == Prop::Enabled ? enabled_along(c, &control, before)
                                                       : showing_along(c, &control, before);
                const bool is = prop == Prop::Enabled ? enabled_along(c, nullptr, false)
                                                      : showing_along(c, nullptr, false);
                if (was == is) return;
                send(state_change(&c, prop == Prop::Enabled ? State::Enabled : State::Showing, is));
                if (can_take_focus(c.kind())) {
                    const bool focusable_was = prop == Prop::Enabled
                                                   ? was && showing_along(c, nullptr, false)
                                                   : was && enabled_along(c, nullptr, false);
                    const bool focusable_is = states(c).has(State::Focusable);
                    if (focusable_was != focusable_is) {
                        send(state_change(&c, State::Focusable, focusable_is));
                    }
                }
            },
            coming_and_going);
        if (coming_and_going && !now) send(child_change(W::ChildRemoved, control));
    }

    // One edit from the old text to the new: what the two do not share at their ends.
    void text_changed(Control& control, const std::string& before, const std::string& now) {
        std::size_t head = 0;
        while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
        const auto inside = [](const std::string& s, std::size_t at) {
            return at < s.size() && is_continuation(s[at]);
        };
        while (head > 0 && (inside(before, head) || inside(now, head))) --head;  // whole characters
        std::size_t tail = 0;
        while (tail < before.size() - head && tail < now.size() - head &&
               before[before.size() - 1 - tail] == now[now.size() - 1 - tail]) {
            ++tail;
        }
        while (tail > 0 && inside(now, now.size() - tail)) --tail;
        const std::string removed = before.substr(head, before.size() - head - tail);
        const std::string added = now.substr(head, now.size() - head - tail);
        const int offset = character_count(std::string_view(now).substr(0, head));
        if (!removed.empty()) {
            send({.what = W::TextDeleted,
                  .control = &control,
                  .offset = offset,
                  .length = character_count(removed),
                  .text = removed});
        }
        if (!added.empty()) {
            send({.what = W::TextInserted,
                  .control = &control,
                  .offset = offset,
                  .length = character_count(added),
                  .text = added});
        }
    }

    // A frame whose caption names a control it holds: the caption is that control's name, and
    // the frame is not a named group too (a reader would say the caption twice, as the group's
    // and as the control's).
    bool gives_caption(const Control& control) const {
        if (!kind_of(control).labels_children()) return false;
        for (Control* child : control.children()) {
            if (in_tree(*child) && named_by(*child) == &control) return true;
        }
        return false;
    }

    // Whose caption names a control: its own, else the frame's around it, else a label's.
    const Control* named_by(const Control& control) const {
        if (control.has(Prop::Caption)) return &control;
        const Control* container = control.container();
        if (container != nullptr && kind_of(*container).labels_children()) return container;
        return label_naming(control);
    }

    // The label just before a control in the Tab order of its container names it, as a
    // label's access key gives the focus to the next control.
    Control* label_naming(const Control& control) const {
        if (control.has(Prop::Caption) || !control.has(Prop::TabIndex) ||
            control.container() == nullptr) {
            return nullptr;
        }
        if (kind_of(*control.container()).labels_children()) return nullptr;
        Control* before = nullptr;
        for (Control* sibling : control.container()->children()) {
            if (sibling == &control || !sibling->has(Prop::TabIndex)) continue;
            if (sibling->integer(Prop::TabIndex) < control.integer(Prop::TabIndex) &&
                (before == nullptr ||
                 sibling->integer(Prop::TabIndex) > before->integer(Prop::TabIndex))) {
                before = sibling;
            }
        }
        return before != nullptr && kind_of(*before).labels_next() ? before : nullptr;
    }

    std::vector<std::reference_wrapper<Control>> labelled_by_this(const Control& control) const {
        std::vector<std::reference_wrapper<Control>> out;
        if (!kind_of(control).labels_next() || control.container() == nullptr) return out;
        for (Control* sibling : control.container()->children()) {
            if (label_naming(*sibling) == &control) out.emplace_back(*sibling);
        }
        return out;
    }

    Window& window_;
    bool active_ = false;
    std::map<const Control*, Caret> carets_;
    std::map<const Control*, const TextLayout*> layouts_;
    Accessibility said_;
    std::map<const Control*, std::string> names_, descriptions_;
    std::map<const Control*, std::vector<Control*>> orders_;  // placed_children, as last seen
    std::map<const Control*, std::vector<Control*>> controls_, controlled_by_;
    std::vector<Listener*> listeners_;
};

}  // namespace

std::unique_ptr<Tree> make_tree(Window& window) { return std::make_unique<WindowTree>(window); }

}  // namespace forms::accessible
