// Publishes a window's accessible tree through ATK and the ATK bridge, which speaks AT-SPI on
// the accessibility bus. One GObject type per set of interfaces a control needs; GLib's main
// context runs on the program's event loop; what assistive technology asks of a control runs
// later on that loop, as the user's own action would, never inside the D-Bus call.
#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <atk-bridge.h>
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/atk/host.h"

namespace forms::atk {
namespace {

namespace a11y = forms::accessible;

class AtkAdapter;
AtkAdapter* adapter = nullptr;  // one per process: ATK's root and listeners are global

// --- The node types ------------------------------------------------------------------------

struct Node {
    AtkObject parent;
    Control* control;
};
struct NodeClass {
    AtkObjectClass parent;
};

Control& control_of(gpointer object) { return *reinterpret_cast<Node*>(object)->control; }

GType node_get_type();
#define NODE(o) (reinterpret_cast<Node*>(o))

class AtkAdapter final : public Adapter, public a11y::Listener {
  public:
    explicit AtkAdapter(Host& host) : host_(host), context_(g_main_context_default()) {}
    ~AtkAdapter() override;

    bool start(std::string& error);
    Host& host() { return host_; }
    a11y::Tree& tree() { return host_.tree(); }
    AtkObject* root() { return root_; }
    AtkObject* object_of(const Control* control) {
        const auto found = objects_.find(control);
        return found == objects_.end() ? nullptr : found->second;
    }

    // Runs after the D-Bus call that asked for it has returned; the tree may have ended.
    void later(std::function<void()> action) {
        host_.defer([action = std::move(action)] {
            if (adapter != nullptr) action();
        });
    }

    void notify(const a11y::Notification& notification) override;
    void announce();
    AtkObject* alert() { return alert_; }
    void show_alert(const std::string& text);
    bool key(const KeyEvent& event) override;
    void pump();

  private:
    AtkObject* build(Control& control, AtkObject* parent);
    void schedule_pump();
    void watch_sources(const std::vector<GPollFD>& fds, int timeout);

    Host& host_;
    GMainContext* context_;
    AtkObject* root_ = nullptr;
    AtkObject* alert_ = nullptr;
    std::map<const Control*, AtkObject*> objects_;
    std::map<int, int> watched_;  // fd -> FdEvents
    bool pump_scheduled_ = false;
    bool announce_pending_ = false;
    bool pumping_ = false;
};

AtkRole atk_role(a11y::Role role) {
    switch (role) {
        case a11y::Role::Frame:
            return ATK_ROLE_FRAME;
        case a11y::Role::Panel:
            return ATK_ROLE_PANEL;
        case a11y::Role::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case a11y::Role::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case a11y::Role::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case a11y::Role::ScrollBar:
            return ATK_ROLE_SCROLL_BAR;
        case a11y::Role::Label:
            return ATK_ROLE_LABEL;
        case a11y::Role::Text:
            return ATK_ROLE_TEXT;
        case a11y::Role::Image:
            return ATK_ROLE_IMAGE;
        case a11y::Role::Graphic:
            return ATK_ROLE_ANIMATION;  // ATK has no plain graphic: the nearest for a drawn shape
    }
    return ATK_ROLE_UNKNOWN;
}

AtkStateType atk_state(a11y::State state) {
    switch (state) {
        case a11y::State::Enabled:
            return ATK_STATE_ENABLED;
        case a11y::State::Focusable:
            return ATK_STATE_FOCUSABLE;
        case a11y::State::Focused:
            return ATK_STATE_FOCUSED;
        case a11y::State::Checkable:
            return ATK_STATE_CHECKABLE;
        case a11y::State::Checked:
            return ATK_STATE_CHECKED;
        case a11y::State::Indeterminate:
            return ATK_STATE_INDETERMINATE;
        case a11y::State::Showing:
            return ATK_STATE_SHOWING;
        case a11y::State::Visible:
            return ATK_STATE_VISIBLE;
        case a11y::State::Editable:
            return ATK_STATE_EDITABLE;
        case a11y::State::MultiLine:
            return ATK_STATE_MULTI_LINE;
        case a11y::State::SingleLine:
            return ATK_STATE_SINGLE_LINE;
        case a11y::State::Horizontal:
            return ATK_STATE_HORIZONTAL;
        case a11y::State::Active:
            return ATK_STATE_ACTIVE;
    }
    return ATK_STATE_INVALID;
}

AtkRelationType atk_relation(a11y::RelationKind kind) {
    switch (kind) {
        case a11y::RelationKind::MemberOf:
            return ATK_RELATION_MEMBER_OF;
        case a11y::RelationKind::LabelFor:
            return ATK_RELATION_LABEL_FOR;
        case a11y::RelationKind::LabelledBy:
            return ATK_RELATION_LABELLED_BY;
        case a11y::RelationKind::ControllerFor:
            return ATK_RELATION_CONTROLLER_FOR;
        case a11y::RelationKind::ControlledBy:
            return ATK_RELATION_CONTROLLED_BY;
    }
    return ATK_RELATION_NULL;
}

// AtkObject: everything is read from the tree when asked.

const gchar* node_get_name(AtkObject* object) {
    // ATK keeps the returned pointer only until the next call; the object holds the copy.
    const std::string name = adapter->tree().name(control_of(object));
    g_free(object->name);
    object->name = g_strdup(name.c_str());
    return object->name;
}

gint node_get_n_children(AtkObject* object) {
    return static_cast<gint>(adapter->tree().children(control_of(object)).size());
}

AtkObject* node_ref_child(AtkObject* object, gint index) {
    const auto children = adapter->tree().children(control_of(object));
    if (index < 0 || index >= static_cast<gint>(children.size())) return nullptr;
    AtkObject* child = adapter->object_of(children[static_cast<std::size_t>(index)]);
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_get_index_in_parent(AtkObject* object) {
    Control& control = control_of(object);
    Control* parent = adapter->tree().parent(control);
    if (parent == nullptr) return 0;  // the window, the application's only child
    const auto siblings = adapter->tree().children(*parent);
    const auto at = std::find(siblings.begin(), siblings.end(), &control);
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const a11y::States states = adapter->tree().states(control_of(object));
    for (a11y::State state : a11y::all_states) {
        if (states.has(state)) atk_state_set_add_state(set, atk_state(state));
    }
    if (states.has(a11y::State::Enabled)) atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    return set;
}

AtkRelationSet* node_ref_relation_set(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    for (const auto& relation : adapter->tree().relations(control_of(object))) {
        std::vector<AtkObject*> targets;
        for (Control* target : relation.targets) {
            if (AtkObject* t = adapter->object_of(target)) targets.push_back(t);
        }
        if (targets.empty()) continue;
        AtkRelation* r = atk_relation_new(targets.data(), static_cast<gint>(targets.size()),
                                          atk_relation(relation.kind));
        atk_relation_set_add(set, r);
        g_object_unref(r);
    }
    return set;
}

void node_finalize(GObject* object) {
    g_free(ATK_OBJECT(object)->name);
    ATK_OBJECT(object)->name = nullptr;
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

// AtkComponent

void node_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords) {
    Control& control = control_of(component);
    const a11y::Bounds b = adapter->tree().bounds(control);
    int ox = 0, oy = 0;
    if (coords == ATK_XY_SCREEN) {
        adapter->host().window_origin(ox, oy);
    } else if (coords == ATK_XY_PARENT) {
        if (Control* parent = adapter->tree().parent(control)) {
            const a11y::Bounds p = adapter->tree().bounds(*parent);
            ox = -p.x;
            oy = -p.y;
        }
    }
    if (x) *x = b.x + ox;
    if (y) *y = b.y + oy;
    if (width) *width = b.width;
    if (height) *height = b.height;
}

bool contains(const a11y::Bounds& b, int x, int y) {
    return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
}

AtkObject* node_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                        AtkCoordType coords) {
    int ox = 0, oy = 0;
    if (coords == ATK_XY_SCREEN) adapter->host().window_origin(ox, oy);
    const int wx = x - ox, wy = y - oy;
    // The topmost showing child under the point: later siblings are drawn over earlier ones.
    Control* found = nullptr;
    const auto children = adapter->tree().children(control_of(component));
    for (auto it = children.rbegin(); it != children.rend() && found == nullptr; ++it) {
        if (adapter->tree().states(**it).has(a11y::State::Showing) &&
            contains(adapter->tree().bounds(**it), wx, wy)) {
            found = *it;
        }
    }
    AtkObject* object = found != nullptr ? adapter->object_of(found) : nullptr;
    return object != nullptr ? ATK_OBJECT(g_object_ref(object)) : nullptr;
}

gboolean node_grab_focus(AtkComponent* component) {
    Control* control = &control_of(component);
    if (!adapter->tree().states(*control).has(a11y::State::Focusable)) return FALSE;
    adapter->later([control] { adapter->host().grab_focus(*control); });
    return TRUE;
}

void component_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkComponentIface*>(g_iface);
    iface->get_extents = node_get_extents;
    iface->ref_accessible_at_point = node_ref_accessible_at_point;
    iface->grab_focus = node_grab_focus;
}

void node_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = node_get_name;
    atk->get_n_children = node_get_n_children;
    atk->ref_child = node_ref_child;
    atk->get_index_in_parent = node_get_index_in_parent;
    atk->ref_state_set = node_ref_state_set;
    atk->ref_relation_set = node_ref_relation_set;
    G_OBJECT_CLASS(klass)->finalize = node_finalize;
}

GType node_get_type() {
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{sizeof(NodeClass), nullptr,      nullptr, node_class_init, nullptr,
                             nullptr,           sizeof(Node), 0,       nullptr,         nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "FormsNode", &info, GTypeFlags{});
        const GInterfaceInfo component{component_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    }
    return type;
}

// AtkAction: the buttons' "click".

gint action_get_n_actions(AtkAction* action) {
    return static_cast<gint>(adapter->tree().actions(control_of(action)).size());
}

gboolean action_do_action(AtkAction* action, gint index) {
    Control* control = &control_of(action);
    const auto actions = adapter->tree().actions(*control);
    if (index < 0 || index >= static_cast<gint>(actions.size())) return FALSE;
    if (!adapter->tree().states(*control).has(a11y::State::Enabled)) return FALSE;
    adapter->later([control, index] { adapter->tree().do_action(*control, index); });
    return TRUE;
}

const gchar* action_get_name(AtkAction* action, gint index) {
    const auto actions = adapter->tree().actions(control_of(action));
    if (index < 0 || index >= static_cast<gint>(actions.size())) return nullptr;
    // Interned: ATK hands the pointer on without freeing it.
    return g_intern_string(actions[static_cast<std::size_t>(index)].c_str());
}

const gchar* action_get_keybinding(AtkAction*, gint) { return nullptr; }

void action_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(g_iface);
    iface->get_n_actions = action_get_n_actions;
    iface->do_action = action_do_action;
    iface->get_name = action_get_name;
    iface->get_localized_name = action_get_name;
    iface->get_keybinding = action_get_keybinding;
}

// AtkValue: the scroll bar.

a11y::Range range_of(gpointer object) {
    return adapter->tree().range(control_of(object)).value_or(a11y::Range{});
}

// One getter of the old GValue calls for each field of the range.
template <double a11y::Range::*Field>
void value_get(AtkValue* value, GValue* out) {
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, range_of(value).*Field);
}

// Setting the value is the user's action; it is checked now and made on the event loop.
gboolean set_value_later(AtkValue* value, double wanted) {
    Control* control = &control_of(value);
    const a11y::Range r = range_of(value);
    if (!(wanted >= r.minimum && wanted <= r.maximum)) return FALSE;
    if (!adapter->tree().states(*control).has(a11y::State::Enabled)) return FALSE;
    adapter->later([control, wanted] { adapter->tree().set_value(*control, wanted); });
    return TRUE;
}

gboolean value_set_current(AtkValue* value, const GValue* wanted) {
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    if (!g_value_transform(wanted, &d)) return FALSE;
    return set_value_later(value, g_value_get_double(&d));
}

void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    if (current) *current = range_of(value).value;
    if (text) *text = nullptr;
}

AtkRange* value_get_range(AtkValue* value) {
    const a11y::Range r = range_of(value);
    return atk_range_new(r.minimum, r.maximum, nullptr);
}

gdouble value_get_step(AtkValue* value) { return range_of(value).step; }

void value_set(AtkValue* value, gdouble wanted) { set_value_later(value, wanted); }

void value_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkValueIface*>(g_iface);
    iface->get_current_value = value_get<&a11y::Range::value>;
    iface->get_maximum_value = value_get<&a11y::Range::maximum>;
    iface->get_minimum_value = value_get<&a11y::Range::minimum>;
    iface->get_minimum_increment = value_get<&a11y::Range::step>;
    iface->set_current_value = value_set_current;
    iface->get_value_and_text = value_get_value_and_text;
    iface->get_range = value_get_range;
    iface->get_increment = value_get_step;
    iface->set_value = value_set;
}

// AtkText and AtkEditableText: the text box. Offsets are characters.

std::string text_of(gpointer object) {
    return adapter->tree().text(control_of(object)).value_or("");
}

gchar* substring(const std::string& text, gint start, gint end) {
    const int count = a11y::character_count(text);
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, count);
    if (end < start) end = start;
    const std::size_t from = a11y::byte_offset(text, start);
    const std::size_t to = a11y::byte_offset(text, end);
    return g_strndup(text.data() + from, to - from);
}

gchar* text_get_text(AtkText* t, gint start, gint end) { return substring(text_of(t), start, end); }

gint text_get_character_count(AtkText* t) { return a11y::character_count(text_of(t)); }

gint text_get_caret_offset(AtkText* t) { return adapter->tree().caret(control_of(t)).offset; }

gunichar text_get_character_at_offset(AtkText* t, gint offset) {
    const std::string text = text_of(t);
    if (offset < 0 || offset >= a11y::character_count(text)) return 0;
    return g_utf8_get_char_validated(text.c_str() + a11y::byte_offset(text, offset), -1);
}

a11y::Boundary boundary_of(AtkTextBoundary boundary) {
    switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR:
            return a11y::Boundary::Char;
        case ATK_TEXT_BOUNDARY_WORD_START:
            return a11y::Boundary::WordStart;
        case ATK_TEXT_BOUNDARY_WORD_END:
            return a11y::Boundary::WordEnd;
        case ATK_TEXT_BOUNDARY_SENTENCE_START:
            return a11y::Boundary::SentenceStart;
        case ATK_TEXT_BOUNDARY_SENTENCE_END:
            return a11y::Boundary::SentenceEnd;
        case ATK_TEXT_BOUNDARY_LINE_START:
            return a11y::Boundary::LineStart;
        case ATK_TEXT_BOUNDARY_LINE_END:
            return a11y::Boundary::LineEnd;
    }
    return a11y::Boundary::Char;
}

gchar* span_out(const a11y::TextSpan& span, gint* start_offset, gint* end_offset) {
    if (start_offset) *start_offset = span.start;
    if (end_offset) *end_offset = span.end;
    return g_strdup(span.text.c_str());
}

template <a11y::Side Side>
gchar* text_get_text_around(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start_offset,
                            gint* end_offset) {
    return span_out(adapter->tree().text_around(control_of(t), offset, boundary_of(boundary), Side),
                    start_offset, end_offset);
}

gchar* text_get_string_at_offset(AtkText* t, gint offset, AtkTextGranularity granularity,
                                 gint* start_offset, gint* end_offset) {
    a11y::Granularity g = a11y::Granularity::Char;
    switch (granularity) {
        case ATK_TEXT_GRANULARITY_CHAR:
            g = a11y::Granularity::Char;
            break;
        case ATK_TEXT_GRANULARITY_WORD:
            g = a11y::Granularity::Word;
            break;
        case ATK_TEXT_GRANULARITY_SENTENCE:
            g = a11y::Granularity::Sentence;
            break;
        case ATK_TEXT_GRANULARITY_LINE:
            g = a11y::Granularity::Line;
            break;
        case ATK_TEXT_GRANULARITY_PARAGRAPH:
            g = a11y::Granularity::Paragraph;
            break;
    }
    return span_out(adapter->tree().text_of_granularity(control_of(t), offset, g), start_offset,
                    end_offset);
}

gint text_get_n_selections(AtkText* t) {
    const a11y::Caret c = adapter->tree().caret(control_of(t));
    return c.selection_start != c.selection_end ? 1 : 0;
}

gchar* text_get_selection(AtkText* t, gint index, gint* start, gint* end) {
    const a11y::Caret c = adapter->tree().caret(control_of(t));
    if (index != 0 || c.selection_start == c.selection_end) {
        if (start) *start = 0;
        if (end) *end = 0;
        return nullptr;
    }
    if (start) *start = c.selection_start;
    if (end) *end = c.selection_end;
    return substring(text_of(t), c.selection_start, c.selection_end);
}

AtkAttributeSet* add_attribute(AtkAttributeSet* set, AtkTextAttribute which,
                               const std::string& value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(atk_text_attribute_get_name(which));
    attribute->value = g_strdup(value.c_str());
    return g_slist_prepend(set, attribute);
}

// ATK's colours are "red,green,blue" in sixteen bits each.
std::string atk_colour(unsigned bgr) {
    const auto wide = [](unsigned byte) { return std::to_string((byte & 0xFF) * 257); };
    return wide(bgr) + "," + wide(bgr >> 8) + "," + wide(bgr >> 16);
}

AtkAttributeSet* text_get_default_attributes(AtkText* t) {
    const a11y::TextAttributes a = adapter->tree().text_attributes(control_of(t));
    AtkAttributeSet* set = nullptr;
    char points[32];
    g_ascii_formatd(points, sizeof points, "%g", a.points);
    set = add_attribute(set, ATK_TEXT_ATTR_FAMILY_NAME, a.family);
    set = add_attribute(set, ATK_TEXT_ATTR_SIZE, points);
    set = add_attribute(set, ATK_TEXT_ATTR_WEIGHT, std::to_string(a.weight));
    set = add_attribute(set, ATK_TEXT_ATTR_STYLE, a.italic ? "italic" : "normal");
    set = add_attribute(set, ATK_TEXT_ATTR_UNDERLINE, a.underline ? "single" : "none");
    set = add_attribute(set, ATK_TEXT_ATTR_STRIKETHROUGH, a.strikethrough ? "true" : "false");
    set = add_attribute(set, ATK_TEXT_ATTR_FG_COLOR, atk_colour(a.foreground));
    set = add_attribute(set, ATK_TEXT_ATTR_BG_COLOR, atk_colour(a.background));
    return set;
}

// One run over the whole text, in the box's font: screen readers read lines only once they
// have a run.
AtkAttributeSet* text_get_run_attributes(AtkText* t, gint, gint* start, gint* end) {
    if (start) *start = 0;
    if (end) *end = a11y::character_count(text_of(t));
    return text_get_default_attributes(t);
}

// From window pixels to what the caller asked for.
void place(AtkText* t, a11y::Bounds& b, AtkCoordType coords) {
    if (coords == ATK_XY_SCREEN) {
        int ox = 0, oy = 0;
        adapter->host().window_origin(ox, oy);
        b.x += ox;
        b.y += oy;
    } else if (coords == ATK_XY_PARENT) {
        if (Control* parent = adapter->tree().parent(control_of(t))) {
            const a11y::Bounds p = adapter->tree().bounds(*parent);
            b.x -= p.x;
            b.y -= p.y;
        }
    }
}

void text_get_character_extents(AtkText* t, gint offset, gint* x, gint* y, gint* w, gint* h,
                                AtkCoordType coords) {
    a11y::Bounds b =
        adapter->tree().character_bounds(control_of(t), offset).value_or(a11y::Bounds{});
    if (b.width > 0) place(t, b, coords);
    if (x) *x = b.width > 0 ? b.x : -1;
    if (y) *y = b.width > 0 ? b.y : -1;
    if (w) *w = b.width;
    if (h) *h = b.height;
}

void text_get_range_extents(AtkText* t, gint start, gint end, AtkCoordType coords,
                            AtkTextRectangle* rect) {
    if (rect == nullptr) return;
    const auto found = adapter->tree().range_bounds(control_of(t), start, end);
    a11y::Bounds b = found.value_or(a11y::Bounds{-1, -1, 0, 0});
    if (found) place(t, b, coords);
    *rect = {b.x, b.y, b.width, b.height};
}

gint text_get_offset_at_point(AtkText* t, gint x, gint y, AtkCoordType coords) {
    a11y::Bounds origin{0, 0, 0, 0};
    place(t, origin, coords);
    return adapter->tree().offset_at_point(control_of(t), x - origin.x, y - origin.y).value_or(-1);
}

// Moving the caret or the selection is the user's; it is made on the event loop.
gboolean caret_later(AtkText* t, a11y::Caret caret) {
    Control* control = &control_of(t);
    const int count = a11y::character_count(text_of(t));
    const auto inside = [count](int at) { return at >= 0 && at <= count; };
    if (!inside(caret.offset) || !inside(caret.selection_start) || !inside(caret.selection_end)) {
        return FALSE;
    }
    adapter->later([control, caret] { adapter->host().set_caret(*control, caret); });
    return TRUE;
}

gboolean text_set_caret_offset(AtkText* t, gint offset) {
    return caret_later(t, {offset, offset, offset});
}

gboolean text_set_selection(AtkText* t, gint index, gint start, gint end) {
    if (index != 0) return FALSE;
    const int count = a11y::character_count(text_of(t));
    if (end < 0) end = count;
    if (start > end) std::swap(start, end);
    return caret_later(t, {end, start, end});
}

gboolean text_add_selection(AtkText* t, gint start, gint end) {
    // One selection at most, as in the box itself.
    if (text_get_n_selections(t) != 0) return FALSE;
    return text_set_selection(t, 0, start, end);
}

gboolean text_remove_selection(AtkText* t, gint index) {
    if (index != 0 || text_get_n_selections(t) == 0) return FALSE;
    const int offset = adapter->tree().caret(control_of(t)).offset;
    return caret_later(t, {offset, offset, offset});
}

void text_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(g_iface);
    iface->get_text = text_get_text;
    iface->get_character_count = text_get_character_count;
    iface->get_caret_offset = text_get_caret_offset;
    iface->get_character_at_offset = text_get_character_at_offset;
    iface->get_string_at_offset = text_get_string_at_offset;
    iface->get_text_at_offset = text_get_text_around<a11y::Side::At>;
    iface->get_text_before_offset = text_get_text_around<a11y::Side::Before>;
    iface->get_text_after_offset = text_get_text_around<a11y::Side::After>;
    iface->get_range_extents = text_get_range_extents;
    iface->set_caret_offset = text_set_caret_offset;
    iface->set_selection = text_set_selection;
    iface->add_selection = text_add_selection;
    iface->remove_selection = text_remove_selection;
    iface->get_offset_at_point = text_get_offset_at_point;
    iface->get_n_selections = text_get_n_selections;
    iface->get_selection = text_get_selection;
    iface->get_run_attributes = text_get_run_attributes;
    iface->get_default_attributes = text_get_default_attributes;
    iface->get_character_extents = text_get_character_extents;
}

void edit_later(AtkEditableText* t, std::string text) {
    Control* control = &control_of(t);
    adapter->later([control, text = std::move(text)] { adapter->tree().set_text(*control, text); });
}

void editable_set_text_contents(AtkEditableText* t, const gchar* text) {
    if (text != nullptr && g_utf8_validate(text, -1, nullptr)) edit_later(t, text);
}

void editable_insert_text(AtkEditableText* t, const gchar* string, gint length, gint* position) {
    if (string == nullptr || position == nullptr) return;
    if (length < 0) length = static_cast<gint>(std::strlen(string));
    if (!g_utf8_validate(string, length, nullptr)) return;
    std::string text = text_of(t);
    const int at = std::clamp(*position, 0, a11y::character_count(text));
    const std::string inserted(string, static_cast<std::size_t>(length));
    text.insert(a11y::byte_offset(text, at), inserted);
    *position = at + a11y::character_count(inserted);
    edit_later(t, std::move(text));
}

void editable_delete_text(AtkEditableText* t, gint start, gint end) {
    std::string text = text_of(t);
    const int count = a11y::character_count(text);
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, count);
    if (end <= start) return;
    const std::size_t from = a11y::byte_offset(text, start);
    text.erase(from, a11y::byte_offset(text, end) - from);
    edit_later(t, std::move(text));
}

void editable_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkEditableTextIface*>(g_iface);
    iface->set_text_contents = editable_set_text_contents;
    iface->insert_text = editable_insert_text;
    iface->delete_text = editable_delete_text;
}

// AtkImage: pictures.

void image_get_position(AtkImage* image, gint* x, gint* y, AtkCoordType coords) {
    node_get_extents(ATK_COMPONENT(image), x, y, nullptr, nullptr, coords);
}
void image_get_size(AtkImage* image, gint* width, gint* height) {
    node_get_extents(ATK_COMPONENT(image), nullptr, nullptr, width, height, ATK_XY_WINDOW);
}
const gchar* image_get_description(AtkImage* image) { return node_get_name(ATK_OBJECT(image)); }

void image_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkImageIface*>(g_iface);
    iface->get_image_position = image_get_position;
    iface->get_image_size = image_get_size;
    iface->get_image_description = image_get_description;
}

// AtkWindow has only signals; the window's node carries it so that the bridge hears them.
void window_init(gpointer, gpointer) {}

GType subtype(const char* name,
              std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    const GTypeInfo info{sizeof(NodeClass), nullptr,      nullptr, nullptr, nullptr,
                         nullptr,           sizeof(Node), 0,       nullptr, nullptr};
    const GType type = g_type_register_static(node_get_type(), name, &info, GTypeFlags{});
    for (const auto& [iface, init] : interfaces) {
        const GInterfaceInfo i{init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &i);
    }
    return type;
}

GType type_for(a11y::Role role, bool has_text) {
    static const GType action = subtype("FormsActionNode", {{ATK_TYPE_ACTION, action_init}});
    static const GType value = subtype("FormsValueNode", {{ATK_TYPE_VALUE, value_init}});
    static const GType text = subtype(
        "FormsTextNode", {{ATK_TYPE_TEXT, text_init}, {ATK_TYPE_EDITABLE_TEXT, editable_init}});
    static const GType image = subtype("FormsImageNode", {{ATK_TYPE_IMAGE, image_init}});
    static const GType window = subtype("FormsWindowNode", {{ATK_TYPE_WINDOW, window_init}});
    static const GType shown_text = subtype("FormsShownTextNode", {{ATK_TYPE_TEXT, text_init}});
    if (has_text && role != a11y::Role::Text) return shown_text;
    switch (role) {
        case a11y::Role::PushButton:
        case a11y::Role::CheckBox:
        case a11y::Role::RadioButton:
            return action;
        case a11y::Role::ScrollBar:
            return value;
        case a11y::Role::Text:
            return text;
        case a11y::Role::Image:
            return image;
        case a11y::Role::Frame:
            return window;
        default:
            return node_get_type();
    }
}

// --- The application root and AtkUtil ------------------------------------------------------

struct Application {
    AtkObject parent;
};
struct ApplicationClass {
    AtkObjectClass parent;
};

gint application_get_n_children(AtkObject*) { return adapter->alert() != nullptr ? 2 : 1; }
AtkObject* application_ref_child(AtkObject*, gint index) {
    AtkObject* child = index == 0   ? adapter->object_of(&adapter->tree().window().root())
                       : index == 1 ? adapter->alert()
                                    : nullptr;
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

// The alert: a message the program stops on, said whole as a screen reader says a dialog.
AtkStateSet* alert_ref_state_set(AtkObject*) {
    AtkStateSet* set = atk_state_set_new();
    for (AtkStateType state : {ATK_STATE_VISIBLE, ATK_STATE_SHOWING, ATK_STATE_ACTIVE,
                               ATK_STATE_MODAL, ATK_STATE_ENABLED, ATK_STATE_SENSITIVE}) {
        atk_state_set_add_state(set, state);
    }
    return set;
}
gint alert_get_index_in_parent(AtkObject*) { return 1; }

void alert_class_init(gpointer klass, gpointer) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = alert_ref_state_set;
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = alert_get_index_in_parent;
}

GType alert_get_type() {
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{
            sizeof(ApplicationClass), nullptr, nullptr, alert_class_init, nullptr, nullptr,
            sizeof(Application),      0,       nullptr, nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "FormsAlert", &info, GTypeFlags{});
        const GInterfaceInfo window{window_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_WINDOW, &window);
    }
    return type;
}

void application_class_init(gpointer klass, gpointer) {
    ATK_OBJECT_CLASS(klass)->get_n_children = application_get_n_children;
    ATK_OBJECT_CLASS(klass)->ref_child = application_ref_child;
}

GType application_get_type() {
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info{sizeof(ApplicationClass),
                             nullptr,
                             nullptr,
                             application_class_init,
                             nullptr,
                             nullptr,
                             sizeof(Application),
                             0,
                             nullptr,
                             nullptr};
        type = g_type_register_static(ATK_TYPE_OBJECT, "FormsApplication", &info, GTypeFlags{});
    }
    return type;
}

AtkObject* util_get_root() { return adapter != nullptr ? adapter->root() : nullptr; }

const gchar* util_get_toolkit_name() {
    return adapter != nullptr ? g_intern_string(adapter->host().toolkit_name().c_str()) : "";
}
const gchar* util_get_toolkit_version() {
    return adapter != nullptr ? g_intern_string(adapter->host().toolkit_version().c_str()) : "";
}

// Global listeners are GLib emission hooks on the signal that "Toolkit:Type:signal" names.
struct Hook {
    guint signal;
    gulong hook;
};
std::map<guint, Hook>& hooks() {
    static std::map<guint, Hook> map;
    return map;
}

guint util_add_global_event_listener(GSignalEmissionHook listener, const gchar* event_type) {
    gchar** parts = g_strsplit(event_type, ":", 3);
    guint id = 0;
    // "window:create" and other two-part names are refused, so that the bridge listens to
    // the AtkWindow signals instead.
    if (g_strv_length(parts) == 3) {
        const GType type = g_type_from_name(parts[1]);
        if (type != 0) {
            gpointer klass = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type)
                                                       : g_type_class_ref(type);
            const guint signal = g_signal_lookup(parts[2], type);
            if (signal != 0) {
                const gulong hook =
                    g_signal_add_emission_hook(signal, 0, listener, g_strdup(event_type), g_free);
                static guint next = 1;
                id = next++;
                hooks()[id] = {signal, hook};
            }
            if (G_TYPE_IS_INTERFACE(type)) {
                g_type_default_interface_unref(klass);
            } else {
                g_type_class_unref(klass);
            }
        }
    }
    g_strfreev(parts);
    // A listener's events are now sent: the window can say itself (once its listeners are all
    // added, after this call).
    if (id != 0 && adapter != nullptr) adapter->later([] { adapter->announce(); });
    return id;
}

void util_remove_global_event_listener(guint id) {
    const auto found = hooks().find(id);
    if (found == hooks().end()) return;
    g_signal_remove_emission_hook(found->second.signal, found->second.hook);
    hooks().erase(found);
}

// Key snoopers: the bridge's forwards each key to the registry, for screen readers' commands.
struct KeySnooper {
    AtkKeySnoopFunc snoop;
    gpointer data;
};
std::map<guint, KeySnooper>& key_snoopers() {
    static std::map<guint, KeySnooper> map;
    return map;
}

guint util_add_key_event_listener(AtkKeySnoopFunc snoop, gpointer data) {
    static guint next = 1;
    key_snoopers()[next] = {snoop, data};
    return next++;
}

void util_remove_key_event_listener(guint id) { key_snoopers().erase(id); }

void install_util() {
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = util_get_root;
    util->get_toolkit_name = util_get_toolkit_name;
    util->get_toolkit_version = util_get_toolkit_version;
    util->add_global_event_listener = util_add_global_event_listener;
    util->remove_global_event_listener = util_remove_global_event_listener;
    util->add_key_event_listener = util_add_key_event_listener;
    util->remove_key_event_listener = util_remove_key_event_listener;
}

// --- The adapter ---------------------------------------------------------------------------

AtkObject* AtkAdapter::build(Control& control, AtkObject* parent) {
    const a11y::Role role = tree().role(control);
    auto* node =
        static_cast<Node*>(g_object_new(type_for(role, tree().text(control).has_value()), nullptr));
    node->control = &control;
    AtkObject* object = ATK_OBJECT(node);
    atk_object_initialize(object, nullptr);
    object->role = atk_role(role);
    atk_object_set_parent(object, parent);
    objects_[&control] = object;
    for (Control* child : tree().children(control)) build(*child, object);
    return object;
}

bool AtkAdapter::start(std::string& error) {
    install_util();
    root_ = ATK_OBJECT(g_object_new(application_get_type(), nullptr));
    atk_object_initialize(root_, nullptr);
    root_->role = ATK_ROLE_APPLICATION;
    atk_object_set_name(root_, host_.application_name().c_str());
    build(tree().window().root(), root_);

    g_main_context_acquire(context_);
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        error = "the accessibility bridge did not start";
        return false;
    }
    tree().add_listener(*this);
    // The bridge sends only what a listener wants, and learns that from the registry after it
    // starts; the first announcement waits until it listens (util_add_global_event_listener).
    announce_pending_ = true;
    pump();
    return true;
}

AtkAdapter::~AtkAdapter() {
    // Off the bus: a later start (a screen reader back, on a new bus) begins afresh.
    atk_bridge_adaptor_cleanup();
    adapter = nullptr;
    tree().remove_listener(*this);
    for (const auto& [fd, events] : watched_) host_.watch(fd, 0, {});
    host_.wake_after(-1, {});
}

void AtkAdapter::notify(const a11y::Notification& n) {
    using W = a11y::Notification::What;
    if (n.what == W::ChildAdded && object_of(n.control) == nullptr) {
        if (AtkObject* parent = object_of(tree().parent(*n.control))) build(*n.control, parent);
    }
    AtkObject* object = object_of(n.control);
    if (object == nullptr) return;
    switch (n.what) {
        case W::StateChanged:
            atk_object_notify_state_change(object, atk_state(n.state), n.on);
            if (n.state == a11y::State::Enabled) {
                atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, n.on);
            }
            // Screen readers follow the window by its activation.
            if (n.state == a11y::State::Active) {
                g_signal_emit_by_name(object, n.on ? "activate" : "deactivate");
            }
            break;
        case W::ValueChanged:
            g_object_notify(G_OBJECT(object), "accessible-value");
            break;
        case W::NameChanged:
            node_get_name(object);
            g_object_notify(G_OBJECT(object), "accessible-name");
            break;
        case W::TextInserted:
            g_signal_emit_by_name(object, "text-insert", n.offset, n.length, n.text.c_str());
            break;
        case W::TextDeleted:
            g_signal_emit_by_name(object, "text-remove", n.offset, n.length, n.text.c_str());
            break;
        case W::CaretMoved:
            g_signal_emit_by_name(object, "text-caret-moved", n.offset);
            break;
        case W::SelectionChanged:
            g_signal_emit_by_name(object, "text-selection-changed");
            break;
        case W::BoundsChanged: {
            AtkRectangle r{};
            node_get_extents(ATK_COMPONENT(object), &r.x, &r.y, &r.width, &r.height, ATK_XY_SCREEN);
            g_signal_emit_by_name(object, "bounds-changed", &r);
            break;
        }
        case W::FocusLost:
            break;
        case W::FocusGained:
            atk_focus_tracker_notify(object);
            break;
        case W::ChildAdded:
        case W::ChildRemoved:
            if (AtkObject* parent = object_of(tree().parent(*n.control))) {
                g_signal_emit_by_name(
                    parent,
                    n.what == W::ChildAdded ? "children-changed::add" : "children-changed::remove",
                    n.offset, object);
            }
            break;
        case W::Alert:
            show_alert(n.text);
            break;
    }
    // The bridge has queued what it sends; the main context flushes it.
    schedule_pump();
}

bool AtkAdapter::key(const KeyEvent& e) {
    if (key_snoopers().empty()) return false;
    std::string text = e.text;
    AtkKeyEventStruct event{};
    event.type = e.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = e.modifiers;
    event.keyval = e.keysym;
    event.length = static_cast<gint>(text.size());
    event.string = text.data();
    event.keycode = static_cast<guint16>(e.keycode);
    event.timestamp = e.time;
    bool taken = false;
    const auto snoopers = key_snoopers();  // a snooper may remove itself
    for (const auto& [id, snooper] : snoopers) taken = snooper.snoop(&event, snooper.data) || taken;
    schedule_pump();
    return taken;
}

void AtkAdapter::schedule_pump() {
    if (pump_scheduled_ || pumping_) return;
    pump_scheduled_ = true;
    host_.defer([this] {
        pump_scheduled_ = false;
        pump();
    });
}

// One non-blocking pass of GLib's main context: dispatch what is ready, then hand the
// descriptors and the next timeout it waits for to the program's event loop.
void AtkAdapter::pump() {
    pumping_ = true;
    std::vector<GPollFD> fds(8);
    int timeout = -1;
    for (int round = 0; round < 16; ++round) {
        gint priority = 0;
        g_main_context_prepare(context_, &priority);
        gint n = 0;
        while ((n = g_main_context_query(context_, priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
               static_cast<gint>(fds.size())) {
            fds.resize(static_cast<std::size_t>(n));
        }
        fds.resize(static_cast<std::size_t>(n));
        for (auto& fd : fds) fd.revents = 0;
        if (n > 0) poll(reinterpret_cast<pollfd*>(fds.data()), static_cast<nfds_t>(n), 0);
        const bool ready = g_main_context_check(context_, priority, fds.data(), n) != 0;
        if (!ready) break;
        g_main_context_dispatch(context_);
        fds.resize(std::max<std::size_t>(fds.size(), 8));
    }
    pumping_ = false;
    watch_sources(fds, timeout);
}

void AtkAdapter::show_alert(const std::string& text) {
    if (alert_ == nullptr) {
        alert_ = ATK_OBJECT(g_object_new(alert_get_type(), nullptr));
        atk_object_initialize(alert_, nullptr);
        alert_->role = ATK_ROLE_ALERT;
        atk_object_set_parent(alert_, root_);
        g_signal_emit_by_name(root_, "children-changed::add", 1, alert_);
    }
    atk_object_set_name(alert_, text.c_str());
    g_signal_emit_by_name(alert_, "create");
    g_signal_emit_by_name(alert_, "activate");
    atk_object_notify_state_change(alert_, ATK_STATE_SHOWING, TRUE);
    schedule_pump();
}

// Published while the window is at the front: the window first, then its focus, as when it
// comes to the front later.
void AtkAdapter::announce() {
    if (!announce_pending_) return;
    announce_pending_ = false;
    if (!tree().states(tree().window().root()).has(a11y::State::Active)) return;
    g_signal_emit_by_name(object_of(&tree().window().root()), "activate");
    if (Control* focused = tree().focused()) {
        atk_object_notify_state_change(object_of(focused), ATK_STATE_FOCUSED, TRUE);
        atk_focus_tracker_notify(object_of(focused));
    }
    schedule_pump();
}

void AtkAdapter::watch_sources(const std::vector<GPollFD>& fds, int timeout) {
    std::map<int, int> wanted;
    for (const GPollFD& fd : fds) {
        int events = 0;
        if (fd.events & G_IO_IN) events |= Readable;
        if (fd.events & G_IO_OUT) events |= Writable;
        if (fd.events & (G_IO_ERR | G_IO_HUP | G_IO_PRI)) events |= Failed;
        wanted[fd.fd] |= events;
    }
    for (const auto& [fd, events] : watched_) {
        if (!wanted.contains(fd)) host_.watch(fd, 0, {});
    }
    for (const auto& [fd, events] : wanted) {
        const auto old = watched_.find(fd);
        if (old != watched_.end() && old->second == events) continue;
        host_.watch(fd, events, [this] { pump(); });
    }
    watched_ = std::move(wanted);
    if (timeout >= 0) {
        host_.wake_after(timeout / 1000.0, [this] { pump(); });
    } else {
        host_.wake_after(-1, {});
    }
}

}  // namespace
}  // namespace forms::atk

extern "C" __attribute__((visibility("default"))) forms::atk::Adapter* forms_atk_start(
    forms::atk::Host& host, std::string& error) {
    using forms::atk::adapter;
    if (adapter != nullptr) {
        error = "the adapter is already running";
        return nullptr;
    }
    auto made = std::make_unique<forms::atk::AtkAdapter>(host);
    adapter = made.get();
    if (!adapter->start(error)) {
        // ATK keeps the root and the types for the process's life: so does the adapter.
        made.release();
        return nullptr;
    }
    return made.release();  // the caller's now
}
