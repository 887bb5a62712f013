// A run-time error's report on AT-SPI: a dialog of the alert role named by the report's title,
// with the report as a label whose text can be read again (where-am-I, flat review) and an OK
// button that has the focus, each where the program's window shows it.
#include <string>

#include "adapter.h"

namespace forms::atk {

namespace {

// Adds no field to AtkObject, so an instance cannot say which of the three parts it is; which()
// finds that out from its address.
struct Part {
    AtkObject parent;
};

enum class Which { Dialog, Text, Button };

// Compares with the objects the adapter holds at the time of the call; a pointer that is neither
// the text nor the button counts as the dialog.
Which which(gpointer object) {
    const AlertObjects& a = adapter->alert_objects();
    if (object == a.text) return Which::Text;
    if (object == a.button) return Which::Button;
    return Which::Dialog;
}

bool alert_showing() { return adapter->host().alert_view().has_value(); }

// The caller owns the returned set. Modal, multi-line and focusable hold whether or not the report
// is up; active and focused are added only while the host has a view of it.
AtkStateSet* part_ref_state_set(AtkObject* object) {
    const bool showing = alert_showing();
    AtkStateSet* set = plain_states(showing);
    switch (which(object)) {
        case Which::Dialog:
            atk_state_set_add_state(set, ATK_STATE_MODAL);
            if (showing) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
            break;
        case Which::Text:
            atk_state_set_add_state(set, ATK_STATE_MULTI_LINE);
            break;
        case Which::Button:
            atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
            if (showing) atk_state_set_add_state(set, ATK_STATE_FOCUSED);
            break;
    }
    return set;
}

gint part_get_n_children(AtkObject* object) { return which(object) == Which::Dialog ? 2 : 0; }

// Hands out a new reference, which the caller releases. Text at 0 and button at 1 must agree with
// part_get_index_in_parent.
AtkObject* part_ref_child(AtkObject* object, gint index) {
    if (which(object) != Which::Dialog || index < 0 || index > 1) return nullptr;
    const AlertObjects& a = adapter->alert_objects();
    return ATK_OBJECT(g_object_ref(index == 0 ? a.text : a.button));
}

gint part_get_index_in_parent(AtkObject* object) {
    switch (which(object)) {
        case Which::Dialog:
            // The program's window, once shown, comes first under the same parent, so the dialog
            // moves from 0 to 1.
            return adapter->host().window_shown() ? 1 : 0;
        case Which::Text:
            return 0;
        case Which::Button:
            return 1;
    }
    return -1;
}

accessible::Bounds screen_bounds(gpointer object) {
    const auto view = adapter->host().alert_view();
    // With no report up there is no place to give, so the default bounds are returned.
    if (!view) return {};
    switch (which(object)) {
        case Which::Dialog:
            return view->window;
        case Which::Text:
            return view->text;
        case Which::Button:
            return view->button;
    }
    return {};
}

void part_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords) {
    accessible::Bounds b = screen_bounds(component);
    if (coords != ATK_XY_SCREEN && which(component) != Which::Dialog) {
        // The dialog is the window and the parent of both parts.
        const accessible::Bounds window = screen_bounds(adapter->alert());
        // The view's bounds are on the screen. With the dialog at (300, 200) and the button at
        // (420, 310), the button is at (120, 110), the same for window and parent coordinates.
        b.x -= window.x;
        b.y -= window.y;
    } else if (coords != ATK_XY_SCREEN) {
        // Measured against itself the dialog starts at the origin; only its size is kept.
        b.x = 0;
        b.y = 0;
    }
    if (x) *x = b.x;
    if (y) *y = b.y;
    if (width) *width = b.width;
    if (height) *height = b.height;
}

void component_init(gpointer g_iface, gpointer) {
    static_cast<AtkComponentIface*>(g_iface)->get_extents = part_get_extents;
}

gint button_get_n_actions(AtkAction*) { return 1; }
gboolean button_do_action(AtkAction*, gint index) {
    if (index != 0 || !alert_showing()) return FALSE;
    // TRUE means that the click was accepted, not that the report is closed: closing is handed to
    // later(), outside this ATK call.
    adapter->later([] { adapter->host().close_alert(); });
    return TRUE;
}
const gchar* button_get_name(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }
const gchar* button_get_keybinding(AtkAction*, gint index) {
    return index == 0 ? "Return" : nullptr;
}

void action_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkActionIface*>(g_iface);
    iface->get_n_actions = button_get_n_actions;
    iface->do_action = button_do_action;
    iface->get_name = button_get_name;
    iface->get_localized_name = button_get_name;
    iface->get_keybinding = button_get_keybinding;
}

// Name and description are not overridden, so ATK's own getters return what make_alert stored.
void part_class_init(gpointer klass, gpointer) {
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->ref_state_set = part_ref_state_set;
    atk->get_n_children = part_get_n_children;
    atk->ref_child = part_ref_child;
    atk->get_index_in_parent = part_get_index_in_parent;
}

// The three types share the class functions and the component interface, and differ in the one
// interface passed here.
GType part_type(const char* name, GType iface, GInterfaceInitFunc init) {
    return register_type(ATK_TYPE_OBJECT, name, part_class_init, sizeof(Part),
                         {{ATK_TYPE_COMPONENT, component_init}, {iface, init}});
}

}  // namespace

AlertObjects make_alert(AtkObject* parent, const std::string& title, const std::string& text) {
    // Static, because a GType name can be registered only once in a process; later reports reuse
    // the types.
    static const GType dialog = part_type("FormsAlert", ATK_TYPE_WINDOW, window_init);
    static const GType label = part_type("FormsAlertText", ATK_TYPE_TEXT, name_text_init);
    static const GType button = part_type("FormsAlertButton", ATK_TYPE_ACTION, action_init);
    AlertObjects made;
    // The dialog comes first, since it is passed as the parent of the other two.
    made.dialog = make_object(dialog, ATK_ROLE_ALERT, parent, title.c_str());
    made.text = make_object(label, ATK_ROLE_LABEL, made.dialog, text.c_str());
    made.button = make_object(button, ATK_ROLE_PUSH_BUTTON, made.dialog, "OK");
    // What OK acknowledges: where-am-I on the button reads the report again.
    atk_object_set_description(made.button, text.c_str());
    return made;
}

}  // namespace forms::atk
