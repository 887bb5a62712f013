// Publishes a window's accessible tree through ATK and the ATK bridge, which speaks AT-SPI on
// the accessibility bus. One GObject type per set of interfaces a control needs (node.cpp,
// text.cpp); GLib's main context runs on the program's event loop (pump.cpp); what assistive
// technology asks of a control runs later on that loop, as the user's own action would, never
// inside the D-Bus call.
#include "adapter.h"

#include <atk-bridge.h>

#include <memory>
#include <string>

namespace forms::atk {

AtkAdapter* adapter = nullptr;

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
    root_ = make_object(application_get_type(), ATK_ROLE_APPLICATION, nullptr,
                        host_.application_name().c_str());
    build(tree().window().root(), root_);
    events_ = make_events_frame(root_, host_);
    event_count_ = host_.event_count();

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
    tree().remove_listener(*this);
    // Off the bus: a later start (a screen reader back, on a new bus) begins afresh.
    atk_bridge_adaptor_cleanup();
    for (const auto& [fd, events] : watched_) host_.watch(fd, 0, {});
    host_.wake_after(-1, {});
    // What this publish made, once the bridge has let go of it. A child holds its parent
    // until it goes; the adapter holds each. (The bridge keeps a reference on the root that
    // its cleanup never gives back, at-spi2-core 2.46: the root outlives this.)
    for (AtkObject* part : {notice_, alert_.text, alert_.button, alert_.dialog}) {
        if (part != nullptr) g_object_unref(part);
    }
    for (const auto& [control, object] : objects_) g_object_unref(object);
    objects_.clear();
    g_object_unref(root_);
    adapter = nullptr;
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
        case W::Announcement:
            show_notice(n.text);
            break;
    }
    // The bridge has queued what it sends; the main context flushes it.
    schedule_pump();
}

bool AtkAdapter::key(const KeyEvent& e) {
    if (!has_key_snoopers()) return false;
    std::string text = e.text;
    AtkKeyEventStruct event{};
    event.type = e.press ? ATK_KEY_EVENT_PRESS : ATK_KEY_EVENT_RELEASE;
    event.state = e.modifiers;
    event.keyval = e.keysym;
    event.length = static_cast<gint>(text.size());
    event.string = text.data();
    event.keycode = static_cast<guint16>(e.keycode);
    event.timestamp = e.time;
    const bool taken = snoop_key(event);
    schedule_pump();
    return taken;
}

void AtkAdapter::show_alert(const std::string& text) {
    if (alert_.dialog == nullptr) {
        const auto view = host_.alert_view();
        alert_ = make_alert(root_, view ? view->title : host_.application_name(), text);
        g_signal_emit_by_name(root_, "children-changed::add", host_.window_shown() ? 1 : 0,
                              alert_.dialog);
    } else {
        atk_object_set_name(alert_.text, text.c_str());
    }
    // Before the bridge listens (a report during the load), it is said once it does.
    if (!announce_pending_) say_alert();
}

// The dialog comes to the front with its button focused, as a screen reader expects of one.
void AtkAdapter::say_alert() {
    g_signal_emit_by_name(alert_.dialog, "create");
    atk_object_notify_state_change(alert_.dialog, ATK_STATE_SHOWING, TRUE);
    g_signal_emit_by_name(alert_.dialog, "activate");
    atk_object_notify_state_change(alert_.button, ATK_STATE_FOCUSED, TRUE);
    atk_focus_tracker_notify(alert_.button);
    schedule_pump();
}

void AtkAdapter::events_changed() {
    if (events_ == nullptr) return;
    forms::atk::events_changed(event_count_);
    event_count_ = host_.event_count();
}

void AtkAdapter::show_notice(const std::string& text) {
    AtkObject* window = object_of(&tree().window().root());
    if (notice_ == nullptr) {
        notice_ = make_object(notice_get_type(), ATK_ROLE_NOTIFICATION, window);
        g_signal_emit_by_name(window, "children-changed::add",
                              static_cast<gint>(tree().children(tree().window().root()).size()),
                              notice_);
    } else if (notice_showing(notice_)) {
        set_notice_showing(notice_, false);
        atk_object_notify_state_change(notice_, ATK_STATE_SHOWING, FALSE);
    }
    atk_object_set_name(notice_, text.c_str());
    set_notice_showing(notice_, true);
    atk_object_notify_state_change(notice_, ATK_STATE_SHOWING, TRUE);
#if ATK_CHECK_VERSION(2, 50, 0)
    atk_object_announce(window, text.c_str());
#endif
    schedule_pump();
}

// Published while the window is at the front: the window first, then its focus, as when it
// comes to the front later.
void AtkAdapter::announce() {
    if (!announce_pending_) return;
    announce_pending_ = false;
    if (alert_.dialog != nullptr) return say_alert();
    if (!tree().states(tree().window().root()).has(a11y::State::Active)) return;
    g_signal_emit_by_name(object_of(&tree().window().root()), "activate");
    if (Control* focused = tree().focused()) {
        atk_object_notify_state_change(object_of(focused), ATK_STATE_FOCUSED, TRUE);
        atk_focus_tracker_notify(object_of(focused));
    }
    schedule_pump();
}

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