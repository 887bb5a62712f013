// The window's announcements on AT-SPI. ATK 2.46 has no announcement of its own, and screen
// readers of its time speak an object of the notification role when its showing state turns
// on (and keep it in their notification history): one such object under the window carries
// the latest announcement, as its name and as readable text.
#include <string>

#include "adapter.h"

namespace forms::atk {

namespace {

struct Notice {
    AtkObject parent;
    bool showing;
};

AtkStateSet* notice_ref_state_set(AtkObject* object) {
    return plain_states(reinterpret_cast<Notice*>(object)->showing);
}

gint notice_get_index_in_parent(AtkObject*) {
    // After the window's controls.
    return static_cast<gint>(adapter->tree().children(adapter->tree().window().root()).size());
}

// The text of an object whose text is its name: the notice, the report's label.
const gchar* notice_name(AtkText* text) {
    const gchar* name = atk_object_get_name(ATK_OBJECT(text));
    return name != nullptr ? name : "";
}

gchar* notice_get_text(AtkText* text, gint start, gint end) {
    const std::string all = notice_name(text);
    const int count = a11y::character_count(all);
    if (end < 0 || end > count) end = count;
    if (start < 0) start = 0;
    if (start > end) start = end;
    const std::size_t from = a11y::byte_offset(all, start);
    return g_strndup(all.data() + from, a11y::byte_offset(all, end) - from);
}

gint notice_get_character_count(AtkText* text) { return a11y::character_count(notice_name(text)); }

gint notice_get_caret_offset(AtkText*) { return 0; }

// The whole announcement is one line, one sentence: what screen readers ask for by any
// boundary is all of it.
gchar* notice_get_text_around(AtkText* text, gint, AtkTextBoundary, gint* start, gint* end) {
    if (start) *start = 0;
    if (end) *end = notice_get_character_count(text);
    return g_strdup(notice_name(text));
}

gchar* notice_get_string_at_offset(AtkText* text, gint, AtkTextGranularity, gint* start,
                                   gint* end) {
    return notice_get_text_around(text, 0, ATK_TEXT_BOUNDARY_LINE_START, start, end);
}

}  // namespace

void name_text_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkTextIface*>(g_iface);
    iface->get_text = notice_get_text;
    iface->get_character_count = notice_get_character_count;
    iface->get_caret_offset = notice_get_caret_offset;
    iface->get_text_at_offset = notice_get_text_around;
    iface->get_string_at_offset = notice_get_string_at_offset;
}

namespace {

void notice_class_init(gpointer klass, gpointer) {
    ATK_OBJECT_CLASS(klass)->ref_state_set = notice_ref_state_set;
    ATK_OBJECT_CLASS(klass)->get_index_in_parent = notice_get_index_in_parent;
}

}  // namespace

GType notice_get_type() {
    static const GType type = register_type(ATK_TYPE_OBJECT, "FormsNotice", notice_class_init,
                                            sizeof(Notice), {{ATK_TYPE_TEXT, name_text_init}});
    return type;
}

bool notice_showing(AtkObject* notice) { return reinterpret_cast<Notice*>(notice)->showing; }

void set_notice_showing(AtkObject* notice, bool showing) {
    reinterpret_cast<Notice*>(notice)->showing = showing;
}

}  // namespace forms::atk
