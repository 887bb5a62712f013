// What the adapter's files share: the node object every control is published as, the adapter
// that owns the published objects, and the functions each file offers the others. Nothing here
// leaves the module (its symbols are hidden).
#pragma once

#define ATK_DISABLE_DEPRECATION_WARNINGS
#include <atk/atk.h>
#include <glib-object.h>
#include <glib.h>

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/atk/host.h"

namespace forms::atk {

namespace a11y = forms::accessible;

class AtkAdapter;
extern AtkAdapter* adapter;  // one per process: ATK's root and listeners are global

// Registers a subclass of `parent` (AtkObject or the node) whose class struct adds nothing,
// with the interfaces it implements.
inline GType register_type(
    GType parent, const char* name, GClassInitFunc class_init, std::size_t instance_size,
    std::initializer_list<std::pair<GType, GInterfaceInitFunc>> interfaces = {}) {
    const GTypeInfo info{sizeof(AtkObjectClass),
                         nullptr,
                         nullptr,
                         class_init,
                         nullptr,
                         nullptr,
                         static_cast<guint16>(instance_size),
                         0,
                         nullptr,
                         nullptr};
    const GType type = g_type_register_static(parent, name, &info, GTypeFlags{});
    for (const auto& [iface, init] : interfaces) {
        const GInterfaceInfo added{init, nullptr, nullptr};
        g_type_add_interface_static(type, iface, &added);
    }
    return type;
}

// A new object of `type` with its role, and its name and parent when given.
inline AtkObject* make_object(GType type, AtkRole role, AtkObject* parent,
                              const char* name = nullptr) {
    AtkObject* object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(object, nullptr);
    object->role = role;
    if (name != nullptr) atk_object_set_name(object, name);
    if (parent != nullptr) atk_object_set_parent(object, parent);
    return object;
}

// The states of an object that stands for no control: enabled, and showing when it shows.
inline AtkStateSet* plain_states(bool showing) {
    AtkStateSet* set = atk_state_set_new();
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    if (showing) {
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    }
    return set;
}

// --- node.cpp: one object per control, with the interfaces its role needs ------------------

struct Node {
    AtkObject parent;
    Control* control;
};

inline Control& control_of(gpointer object) { return *reinterpret_cast<Node*>(object)->control; }

AtkRole atk_role(a11y::Role role);
AtkStateType atk_state(a11y::State state);
GType type_for(a11y::Role role, bool has_text);
const gchar* node_get_name(AtkObject* object);
void node_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                      AtkCoordType coords);
void window_init(gpointer g_iface, gpointer);

// --- text.cpp: the text box's text and its editing -----------------------------------------

void text_init(gpointer g_iface, gpointer);
void editable_init(gpointer g_iface, gpointer);

// --- root.cpp: the application object, AtkUtil and the key snoopers ------------------------

GType application_get_type();
void install_util();
bool has_key_snoopers();
// Hands a key to every snooper; true when one of them takes it.
bool snoop_key(AtkKeyEventStruct& event);

// --- alert.cpp: the report of a run-time error, a dialog of the alert role -----------------

// The dialog, its text as a label (with that text to read) and its OK button, which has the
// focus while it shows. The dialog's name is the report's title; the adapter owns all three.
struct AlertObjects {
    AtkObject* dialog = nullptr;
    AtkObject* text = nullptr;
    AtkObject* button = nullptr;
};
AlertObjects make_alert(AtkObject* parent, const std::string& title, const std::string& text);

// --- events.cpp: the event log's window, its list and the list's lines ---------------------

// The frame of the events window with its list; null when the program shows none.
AtkObject* make_events_frame(AtkObject* parent, Host& host);
// The list's children changed from `count` lines to the host's.
void events_changed(std::size_t count);

// --- notice.cpp: the window's announcements ----------------------------------------------

// An object of the notification role that screen readers speak when it shows: each
// announcement hides it, gives it the new text and shows it again.
GType notice_get_type();
// AtkText for an object whose text is its name.
void name_text_init(gpointer g_iface, gpointer);
bool notice_showing(AtkObject* notice);
void set_notice_showing(AtkObject* notice, bool showing);

// --- pump.cpp: GLib's main context on the program's event loop ------------------------------

// What one pass of a main context leaves to wait for: the descriptors and the delay (ms, -1
// for none) to poll next. `busy` when the pass stopped with sources still ready: the caller
// runs another pass soon, and `fds` and `timeout` are then empty and -1.
struct Waits {
    bool busy = false;
    std::vector<GPollFD> fds;
    int timeout = -1;
};
// Dispatches what is ready, at most `rounds` times, without blocking. The context must be
// acquired.
Waits drain(GMainContext* context, int rounds);

// --- adapter.cpp ---------------------------------------------------------------------------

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
    AtkObject* alert() { return alert_.dialog; }
    const AlertObjects& alert_objects() const { return alert_; }
    AtkObject* notice() { return notice_; }
    AtkObject* events() { return events_; }
    void events_changed() override;
    void show_notice(const std::string& text);
    void show_alert(const std::string& text);
    bool key(const KeyEvent& event) override;
    void pump();

  private:
    AtkObject* build(Control& control, AtkObject* parent);
    void schedule_pump();
    void say_alert();
    void watch_sources(const std::vector<GPollFD>& fds, int timeout);

    Host& host_;
    GMainContext* context_;
    AtkObject* root_ = nullptr;
    AlertObjects alert_;
    AtkObject* notice_ = nullptr;
    AtkObject* events_ = nullptr;  // the events window, when there is one
    std::size_t event_count_ = 0;  // the lines it was last known to list
    std::map<const Control*, AtkObject*> objects_;
    std::map<int, int> watched_;  // fd -> FdEvents
    bool pump_scheduled_ = false;
    bool announce_pending_ = false;
    bool pumping_ = false;
};

}  // namespace forms::atk
