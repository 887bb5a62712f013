// The application object at the root of what the program publishes (its window, and the
// report while it is up: alert.cpp) and ATK's global AtkUtil: the root, the toolkit's name, the
// bridge's event listeners as GLib emission hooks, and the key snoopers.
#include <map>
#include <string>
#include <vector>

#include "adapter.h"

namespace forms::atk {

namespace {

struct Application {
    AtkObject parent;
};

// The window once it has been shown, then the report while there is one (a report that
// comes during the load is published alone), then the events window if the program shows one.
std::vector<AtkObject*> application_children() {
    std::vector<AtkObject*> children;
    if (adapter->host().window_shown()) {
        children.push_back(adapter->object_of(&adapter->tree().window().root()));
    }
    if (adapter->alert() != nullptr) children.push_back(adapter->alert());
    if (adapter->events() != nullptr) children.push_back(adapter->events());
    return children;
}

gint application_get_n_children(AtkObject*) {
    return static_cast<gint>(application_children().size());
}

AtkObject* application_ref_child(AtkObject*, gint index) {
    const auto children = application_children();
    if (index < 0 || index >= static_cast<gint>(children.size())) return nullptr;
    return ATK_OBJECT(g_object_ref(children[static_cast<std::size_t>(index)]));
}
}  // namespace

namespace {
void application_class_init(gpointer klass, gpointer) {
    ATK_OBJECT_CLASS(klass)->get_n_children = application_get_n_children;
    ATK_OBJECT_CLASS(klass)->ref_child = application_ref_child;
}
}  // namespace

GType application_get_type() {
    static const GType type = register_type(ATK_TYPE_OBJECT, "FormsApplication",
                                            application_class_init, sizeof(Application));
    return type;
}

namespace {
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
}  // namespace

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

bool has_key_snoopers() { return !key_snoopers().empty(); }

bool snoop_key(AtkKeyEventStruct& event) {
    bool taken = false;
    const auto snoopers = key_snoopers();  // a snooper may remove itself
    for (const auto& [id, snooper] : snoopers) taken = snooper.snoop(&event, snooper.data) || taken;
    return taken;
}

}  // namespace forms::atk
