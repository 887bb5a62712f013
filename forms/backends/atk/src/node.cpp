// The node every control is published as: its AtkObject (name, children, states, relations,
// all read from the tree when asked) and AtkComponent (where it is, what is under a point, the
// focus), with what a role adds: AtkAction for the buttons, AtkValue for the scroll bar,
// AtkImage for the pictures, AtkWindow for the window. The text box's are in text.cpp.
#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "adapter.h"

namespace forms::atk {

namespace {
GType node_get_type();
}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a role added
// without a mapping; a value outside the enum ends as unknown.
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
        case a11y::Role::Filler:
            return ATK_ROLE_FILLER;
    }
    return ATK_ROLE_UNKNOWN;
}

// Maps one state to one state. ATK's sensitive has no counterpart here and is added by
// node_ref_state_set.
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

namespace {
// The kinds with a direction keep it: LabelFor goes on the label, LabelledBy on the control it
// names.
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

}  // namespace

// AtkObject: everything is read from the tree when asked.

const gchar* node_get_name(AtkObject* object) {
    // ATK keeps the returned pointer only until the next call; the object holds the copy.
    const std::string name = adapter->tree().name(control_of(object));
    g_free(object->name);
    object->name = g_strdup(name.c_str());
    return object->name;
}

namespace {
// Same ownership as node_get_name: the object keeps the copy, the next call replaces it, and
// node_finalize frees the last one.
const gchar* node_get_description(AtkObject* object) {
    const std::string description = adapter->tree().description(control_of(object));
    g_free(object->description);
    object->description = g_strdup(description.c_str());
    return object->description;
}

// The window's announcements, once there are any, follow its controls.
AtkObject* notice_of(AtkObject* object) {
    // Compares addresses, so only the node of the root control can get the notice; for the others,
    // and before there is a notice, the result is null.
    return &control_of(object) == &adapter->tree().window().root() ? adapter->notice() : nullptr;
}

// Must count exactly what node_ref_child can return: a window with three controls and a notice has
// four children, the notice at index 3.
gint node_get_n_children(AtkObject* object) {
    return static_cast<gint>(adapter->tree().children(control_of(object)).size()) +
           (notice_of(object) != nullptr ? 1 : 0);
}

AtkObject* node_ref_child(AtkObject* object, gint index) {
    const auto children = adapter->tree().children(control_of(object));
    AtkObject* child = nullptr;
    if (index >= 0 && index < static_cast<gint>(children.size())) {
        child = adapter->object_of(children[static_cast<std::size_t>(index)]);
    } else if (index == static_cast<gint>(children.size())) {
        // One past the last control is the notice's place. For a node without one this yields
        // null, the same answer as for an index out of range.
        child = notice_of(object);
    }
    // The caller gets its own reference; g_object_ref must not be given null, hence the test.
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint node_get_index_in_parent(AtkObject* object) {
    Control& control = control_of(object);
    Control* parent = adapter->tree().parent(control);
    if (parent == nullptr) return 0;  // the window, the application's only child
    const auto siblings = adapter->tree().children(*parent);
    const auto at = std::find(siblings.begin(), siblings.end(), &control);
    // The position in the same list that node_ref_child indexes, so the two agree; -1 if the
    // parent does not list the control among its children.
    return at == siblings.end() ? -1 : static_cast<gint>(at - siblings.begin());
}

AtkStateSet* node_ref_state_set(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const a11y::States states = adapter->tree().states(control_of(object));
    for (a11y::State state : a11y::all_states) {
        if (states.has(state)) atk_state_set_add_state(set, atk_state(state));
    }
    // ATK tells enabled and sensitive apart while the tree has one state for both, so an enabled
    // control reports the two together.
    if (states.has(a11y::State::Enabled)) atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    return set;
}

AtkRelationSet* node_ref_relation_set(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    for (const auto& relation : adapter->tree().relations(control_of(object))) {
        std::vector<AtkObject*> targets;
        for (Control* target : relation.targets) {
            // A target with no object is left out, as ATK needs an object to point to.
            if (AtkObject* t = adapter->object_of(target)) targets.push_back(t);
        }
        // A relation whose targets were all left out is not published, rather than published
        // empty.
        if (targets.empty()) continue;
        AtkRelation* r = atk_relation_new(targets.data(), static_cast<gint>(targets.size()),
                                          atk_relation(relation.kind));
        atk_relation_set_add(set, r);
        // The set takes its own reference when the relation is added, so the one from
        // atk_relation_new is dropped here; without this each query would leak a relation.
        g_object_unref(r);
    }
    return set;
}

// Frees the strings that the two getters left on the object. They are set to null because
// AtkObject's finalize frees the same fields, and would otherwise free them twice.
void node_finalize(GObject* object) {
    g_free(ATK_OBJECT(object)->name);
    ATK_OBJECT(object)->name = nullptr;
    g_free(ATK_OBJECT(object)->description);
    ATK_OBJECT(object)->description = nullptr;
    // AtkObject's own: the subtypes inherit this function, so the class the object has is not
    // the one to start from.
    G_OBJECT_CLASS(g_type_class_peek(ATK_TYPE_OBJECT))->finalize(object);
}

}  // namespace

// AtkComponent

void node_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords) {
    Control& control = control_of(component);
    const a11y::Bounds b = adapter->tree().bounds(control);
    // The tree's bounds are relative to the window, so window coordinates need no offset. With the
    // window at (100, 50), a control at (20, 30) is at (120, 80) on the screen; in a parent at
    // (15, 10) it is at (5, 20).
    int ox = 0, oy = 0;
    if (coords == ATK_XY_SCREEN) {
        adapter->host().window_origin(ox, oy);
    } else if (coords == ATK_XY_PARENT) {
        // The root has no parent, so its offset stays zero and its own bounds are returned.
        if (Control* parent = adapter->tree().parent(control)) {
            const a11y::Bounds p = adapter->tree().bounds(*parent);
            ox = -p.x;
            oy = -p.y;
        }
    }
    // Each out pointer may be null; the image functions below rely on this to ask for only the
    // position or only the size.
    if (x) *x = b.x + ox;
    if (y) *y = b.y + oy;
    if (width) *width = b.width;
    if (height) *height = b.height;
}

namespace {
// The right and bottom edges are outside: x 10 with width 5 covers 10 to 14. Two controls that
// share an edge therefore never both match, and one of zero width or height matches nothing.
bool contains(const a11y::Bounds& b, int x, int y) {
    return x >= b.x && y >= b.y && x < b.x + b.width && y < b.y + b.height;
}

AtkObject* node_ref_accessible_at_point(AtkComponent* component, gint x, gint y,
                                        AtkCoordType coords) {
    int ox = 0, oy = 0;
    if (coords == ATK_XY_SCREEN) adapter->host().window_origin(ox, oy);
    // Screen points are brought back to window coordinates, the ones the tree's bounds use: with
    // the window at (100, 50), the point (120, 80) becomes (20, 30).
    const int wx = x - ox, wy = y - oy;
    // The topmost showing child under the point: later siblings are drawn over earlier ones.
    Control* found = nullptr;
    // Looks at direct children only, not deeper, and does not consider the notice. With no match
    // the result is null, not this node itself.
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

// Refuses at once what cannot take the focus. TRUE means that the request was queued; the focus
// moves when the host runs it, and a caller must not expect the focused state on return.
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

// The subtypes made by subtype() have no class function of their own and inherit these, so a
// change here reaches every role.
void node_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = node_get_name;
    atk->get_description = node_get_description;
    atk->get_n_children = node_get_n_children;
    atk->ref_child = node_ref_child;
    atk->get_index_in_parent = node_get_index_in_parent;
    atk->ref_state_set = node_ref_state_set;
    atk->ref_relation_set = node_ref_relation_set;
    G_OBJECT_CLASS(klass)->finalize = node_finalize;
}

// The base of the role-specific types, and itself the type of controls that need no further
// interface. The static keeps the name from being registered twice.
GType node_get_type() {
    static const GType type = register_type(ATK_TYPE_OBJECT, "FormsNode", node_class_init,
                                            sizeof(Node), {{ATK_TYPE_COMPONENT, component_init}});
    return type;
}

// AtkAction: the buttons' "click".

gint action_get_n_actions(AtkAction* action) {
    return static_cast<gint>(adapter->tree().actions(control_of(action)).size());
}

// The index and the enabled state are checked now, so that the caller gets an honest FALSE; the
// action itself runs later, and its outcome is not reported back.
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
    // A control for which the tree has no range gets a default one, so the callers need no null
    // case.
    return adapter->tree().range(control_of(object)).value_or(a11y::Range{});
}

// One getter of the old GValue calls for each field of the range.
template <double a11y::Range::*Field>
void value_get(AtkValue* value, GValue* out) {
    // g_value_init needs a GValue that has no type yet; the type is set here, not by the caller.
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, range_of(value).*Field);
}

// Setting the value is the user's action; it is checked now and made on the event loop.
gboolean set_value_later(AtkValue* value, double wanted) {
    Control* control = &control_of(value);
    const a11y::Range r = range_of(value);
    // Written as a negated range test so that NaN is refused too, since every comparison with it
    // is false. With a range of 0 to 100, 100 is accepted and 100.5 is refused, not clamped.
    if (!(wanted >= r.minimum && wanted <= r.maximum)) return FALSE;
    if (!adapter->tree().states(*control).has(a11y::State::Enabled)) return FALSE;
    adapter->later([control, wanted] { adapter->tree().set_value(*control, wanted); });
    return TRUE;
}

gboolean value_set_current(AtkValue* value, const GValue* wanted) {
    GValue d = G_VALUE_INIT;
    g_value_init(&d, G_TYPE_DOUBLE);
    // The caller may send another numeric type, such as an int, which GLib converts to double; a
    // type with no conversion is refused. A double holds no memory, so d needs no unset.
    if (!g_value_transform(wanted, &d)) return FALSE;
    return set_value_later(value, g_value_get_double(&d));
}

void value_get_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    if (current) *current = range_of(value).value;
    // No wording is offered for the value, only the number; null tells the caller so, and leaves
    // it nothing to free.
    if (text) *text = nullptr;
}

// A new AtkRange that the caller frees, with no description. Its limits are the ones
// set_value_later accepts.
AtkRange* value_get_range(AtkValue* value) {
    const a11y::Range r = range_of(value);
    return atk_range_new(r.minimum, r.maximum, nullptr);
}

gdouble value_get_step(AtkValue* value) { return range_of(value).step; }

// ATK gives this call no result, so a value refused as out of range or on a disabled control is
// dropped without notice.
void value_set(AtkValue* value, gdouble wanted) { set_value_later(value, wanted); }

// Fills both the older GValue calls and the newer double ones. Both read through range_of and
// write through set_value_later, so they cannot disagree.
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
// AtkImage: pictures.

void image_get_position(AtkImage* image, gint* x, gint* y, AtkCoordType coords) {
    node_get_extents(ATK_COMPONENT(image), x, y, nullptr, nullptr, coords);
}
void image_get_size(AtkImage* image, gint* width, gint* height) {
    // The size is the same in all coordinates; window ones are asked for because they need neither
    // the host's origin nor the parent.
    node_get_extents(ATK_COMPONENT(image), nullptr, nullptr, width, height, ATK_XY_WINDOW);
}
// The picture's name serves as its description. The string belongs to the object and is replaced
// when the name is next read.
const gchar* image_get_description(AtkImage* image) { return node_get_name(ATK_OBJECT(image)); }

void image_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkImageIface*>(g_iface);
    iface->get_image_position = image_get_position;
    iface->get_image_size = image_get_size;
    iface->get_image_description = image_get_description;
}
}  // namespace

// AtkWindow has only signals; the window's node carries it so that the bridge hears them.
void window_init(gpointer, gpointer) {}

namespace {
// Derives from the node type with no class function and the same instance size, so a subtype
// differs only by its added interfaces; the component interface is inherited.
GType subtype(const char* name,
              std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces) {
    return register_type(node_get_type(), name, nullptr, sizeof(Node), interfaces);
}
}  // namespace

GType type_for(a11y::Role role, bool has_text) {
    // All six types are registered on the first call, whatever role is asked for, and reused
    // afterwards.
    static const GType action = subtype("FormsActionNode", {{ATK_TYPE_ACTION, action_init}});
    static const GType value = subtype("FormsValueNode", {{ATK_TYPE_VALUE, value_init}});
    static const GType text = subtype(
        "FormsTextNode", {{ATK_TYPE_TEXT, text_init}, {ATK_TYPE_EDITABLE_TEXT, editable_init}});
    static const GType image = subtype("FormsImageNode", {{ATK_TYPE_IMAGE, image_init}});
    static const GType window = subtype("FormsWindowNode", {{ATK_TYPE_WINDOW, window_init}});
    static const GType shown_text = subtype("FormsShownTextNode", {{ATK_TYPE_TEXT, text_init}});
    // Comes before the switch, so shown text wins over the role's own type: a label with text can
    // be read through AtkText but gets no editable interface. The Text role is left to the switch,
    // which gives it both.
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
            // Panels, fillers, graphics and labels without text have nothing to add to the plain
            // node.
            return node_get_type();
    }
}

}  // namespace forms::atk
