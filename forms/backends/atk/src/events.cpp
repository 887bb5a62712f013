// The event log's window as a screen reader reads it: a frame titled as the window, holding a
// list whose items are the log's lines, read on demand from the host. The list manages its
// descendants, so that the bridge does not walk its ten thousand lines; a line's object is
// made when it is asked for.
#include <map>
#include <string>

#include "adapter.h"

namespace forms::atk {

namespace {

struct Plain {
    AtkObject parent;
};
struct Item {
    AtkObject parent;
    std::size_t index;
};

Host* events_host = nullptr;
AtkObject* events_list = nullptr;
std::map<std::size_t, AtkObject*>& items() {
    static std::map<std::size_t, AtkObject*> made;
    return made;
}

AtkStateSet* showing_states(bool manages) {
    AtkStateSet* set = plain_states(true);
    if (manages) atk_state_set_add_state(set, ATK_STATE_MANAGES_DESCENDANTS);
    return set;
}

// The frame: one child, the list.
gint frame_get_n_children(AtkObject*) { return 1; }
AtkObject* frame_ref_child(AtkObject*, gint index) {
    return index == 0 && events_list != nullptr ? ATK_OBJECT(g_object_ref(events_list)) : nullptr;
}
// After the window, once shown, and the report, while there is one.
gint frame_get_index_in_parent(AtkObject*) {
    return (adapter->host().window_shown() ? 1 : 0) + (adapter->alert() != nullptr ? 1 : 0);
}
AtkStateSet* frame_ref_state_set(AtkObject*) { return showing_states(false); }
void frame_class_init(gpointer klass, gpointer) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = frame_get_n_children;
    atk->ref_child = frame_ref_child;
    atk->get_index_in_parent = frame_get_index_in_parent;
    atk->ref_state_set = frame_ref_state_set;
}
GType frame_type() {
    static const GType type = register_type(ATK_TYPE_OBJECT, "FormsEventsFrame", frame_class_init,
                                            sizeof(Plain), {{ATK_TYPE_WINDOW, window_init}});
    return type;
}

// A line: its text is its name, read afresh (the oldest lines go, and the others move up).
const gchar* item_get_name(AtkObject* object) {
    const std::size_t index = reinterpret_cast<Item*>(object)->index;
    if (events_host == nullptr || index >= events_host->event_count()) return "";
    return g_intern_string(events_host->event_line(index).c_str());
}
gint item_get_index_in_parent(AtkObject* object) {
    return static_cast<gint>(reinterpret_cast<Item*>(object)->index);
}
AtkStateSet* item_ref_state_set(AtkObject*) { return showing_states(false); }
void item_class_init(gpointer klass, gpointer) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = item_get_name;
    atk->get_index_in_parent = item_get_index_in_parent;
    atk->ref_state_set = item_ref_state_set;
}
GType item_type() {
    static GType type =
        register_type(ATK_TYPE_OBJECT, "FormsEventsLine", item_class_init, sizeof(Item));
    return type;
}

AtkObject* item_at(std::size_t index) {
    auto& made = items();
    auto found = made.find(index);
    if (found == made.end()) {
        auto* item = static_cast<Item*>(g_object_new(item_type(), nullptr));
        item->index = index;
        AtkObject* object = ATK_OBJECT(item);
        atk_object_initialize(object, nullptr);
        object->role = ATK_ROLE_LIST_ITEM;
        atk_object_set_parent(object, events_list);
        found = made.emplace(index, object).first;
    }
    return found->second;
}

// The list: the lines, oldest first.
gint list_get_n_children(AtkObject*) {
    return events_host != nullptr ? static_cast<gint>(events_host->event_count()) : 0;
}
AtkObject* list_ref_child(AtkObject*, gint index) {
    if (events_host == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= events_host->event_count()) {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref(item_at(static_cast<std::size_t>(index))));
}
gint list_get_index_in_parent(AtkObject*) { return 0; }
AtkStateSet* list_ref_state_set(AtkObject*) { return showing_states(true); }
void list_class_init(gpointer klass, gpointer) {
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = list_get_n_children;
    atk->ref_child = list_ref_child;
    atk->get_index_in_parent = list_get_index_in_parent;
    atk->ref_state_set = list_ref_state_set;
}
GType list_type() {
    static GType type =
        register_type(ATK_TYPE_OBJECT, "FormsEventsList", list_class_init, sizeof(Plain));
    return type;
}

}  // namespace

AtkObject* make_events_frame(AtkObject* parent, Host& host) {
    const std::string title = host.events_title();
    if (title.empty()) return nullptr;
    events_host = &host;
    // Published afresh (a screen reader back on a new bus): the last lines' objects go.
    for (const auto& [index, item] : items()) g_object_unref(item);
    items().clear();
    if (events_list != nullptr) g_object_unref(events_list);
    AtkObject* frame = make_object(frame_type(), ATK_ROLE_FRAME, parent, title.c_str());
    events_list = make_object(list_type(), ATK_ROLE_LIST, frame, "Events");
    return frame;
}

void events_changed(std::size_t count) {
    if (events_host == nullptr || events_list == nullptr) return;
    const std::size_t now = events_host->event_count();
    // The newest line is what a reader that follows the list wants; the rest is read on demand.
    if (now > 0) {
        g_signal_emit_by_name(events_list, "children-changed::add", static_cast<gint>(now - 1),
                              item_at(now - 1));
    } else if (count > 0) {
        g_signal_emit_by_name(events_list, "children-changed::remove", 0, nullptr);
    }
}

}  // namespace forms::atk
