// AtkText and AtkEditableText: the text box read by character, word, sentence and line, with
// each character's place and the box's font; offsets are characters. Edits and caret moves that
// assistive technology asks for are made later on the event loop, as the user's keys would be.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "adapter.h"

namespace forms::atk {

namespace {

// Reads the text afresh from the tree on each call and keeps no copy. A control that yields no
// text reads as empty, so the offset code below sees a count of 0 instead of failing.
std::string text_of(gpointer object) {
    return adapter->tree().text(control_of(object)).value_or("");
}

// Takes character offsets and cuts by bytes, since the text is UTF-8. With "héllo", start 1 and
// end 3 become bytes 1 and 4, which gives "él". A negative end, or one past the text, means the
// end of the text. The caller owns the returned copy and frees it with g_free.
gchar* substring(const std::string& text, gint start, gint end) {
    const int count = a11y::character_count(text);
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, count);
    // A reversed range gives an empty string. Without this, to - from would wrap round to a huge
    // unsigned length.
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
    // The offset just after the last character is valid for a caret but has no character, so it
    // gives 0 too.
    if (offset < 0 || offset >= a11y::character_count(text)) return 0;
    // The -1 lets GLib read up to the NUL that c_str() guarantees.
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
    // A C caller can pass a number outside the enumeration; it is read by character.
    return a11y::Boundary::Char;
}

// Either offset pointer may be null. The text is duplicated because the span belongs to the
// calling expression and is gone once the call ends, while the caller keeps the string and frees
// it.
gchar* span_out(const a11y::TextSpan& span, gint* start_offset, gint* end_offset) {
    if (start_offset) *start_offset = span.start;
    if (end_offset) *end_offset = span.end;
    return g_strdup(span.text.c_str());
}

// The side is a template argument because the interface's slots are plain C function pointers with
// no room for an extra parameter; text_init puts one instance in each of the three slots.
template <a11y::Side Side>
gchar* text_get_text_around(AtkText* t, gint offset, AtkTextBoundary boundary, gint* start_offset,
                            gint* end_offset) {
    return span_out(adapter->tree().text_around(control_of(t), offset, boundary_of(boundary), Side),
                    start_offset, end_offset);
}

gchar* text_get_string_at_offset(AtkText* t, gint offset, AtkTextGranularity granularity,
                                 gint* start_offset, gint* end_offset) {
    // Stands when the granularity matches no case below.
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

// Equal ends are a bare caret, not a selection, so the answer is 0 or 1.
gint text_get_n_selections(AtkText* t) {
    const a11y::Caret c = adapter->tree().caret(control_of(t));
    return c.selection_start != c.selection_end ? 1 : 0;
}

gchar* text_get_selection(AtkText* t, gint index, gint* start, gint* end) {
    const a11y::Caret c = adapter->tree().caret(control_of(t));
    // Index 0 is the one selection there can be. For another index, or a bare caret, the offsets
    // are still set, so that the caller never reads them uninitialised.
    if (index != 0 || c.selection_start == c.selection_end) {
        if (start) *start = 0;
        if (end) *end = 0;
        return nullptr;
    }
    if (start) *start = c.selection_start;
    if (end) *end = c.selection_end;
    return substring(text_of(t), c.selection_start, c.selection_end);
}

// The name, the value and the attribute are each allocated with GLib, because
// atk_attribute_set_free releases all three with g_free. Prepending makes a new head, so the
// caller must keep the returned set in place of the one it passed.
AtkAttributeSet* add_attribute(AtkAttributeSet* set, AtkTextAttribute which,
                               const std::string& value) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(atk_text_attribute_get_name(which));
    attribute->value = g_strdup(value.c_str());
    return g_slist_prepend(set, attribute);
}

// ATK's colours are "red,green,blue" in sixteen bits each.
std::string atk_colour(unsigned bgr) {
    // Multiplying by 257 spreads a byte over the full sixteen bits: 0 stays 0, 128 becomes 32896
    // and 255 becomes 65535. The mask drops the channels left above the one shifted down.
    const auto wide = [](unsigned byte) { return std::to_string((byte & 0xFF) * 257); };
    // Red is the lowest byte: 0xFF8000 gives "0,32896,65535".
    return wide(bgr) + "," + wide(bgr >> 8) + "," + wide(bgr >> 16);
}

AtkAttributeSet* text_get_default_attributes(AtkText* t) {
    const a11y::TextAttributes a = adapter->tree().text_attributes(control_of(t));
    AtkAttributeSet* set = nullptr;
    char points[32];
    // Writes a decimal point whatever the locale, where printf could write a comma; %g drops
    // trailing zeros, so 12.0 gives "12" and 8.25 gives "8.25".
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
    // The range is the same whatever offset was asked for, so a caller that steps from run to run
    // reaches the end of the text after one.
    if (start) *start = 0;
    if (end) *end = a11y::character_count(text_of(t));
    return text_get_default_attributes(t);
}

// From window pixels to what the caller asked for.
void place(AtkText* t, a11y::Bounds& b, AtkCoordType coords) {
    // Other coordinate types fall through both branches and keep window pixels. With the window at
    // 100,50, a box at 10,20 becomes 110,70 on the screen.
    if (coords == ATK_XY_SCREEN) {
        int ox = 0, oy = 0;
        adapter->host().window_origin(ox, oy);
        b.x += ox;
        b.y += oy;
    } else if (coords == ATK_XY_PARENT) {
        // A control without a parent keeps its window pixels.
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
    // A width above 0 is the sign that a box was found. Without one, the position is reported as
    // -1,-1 and must not be shifted by the window's origin.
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
    // The -1,-1 that stands for no result is left unshifted, so the caller can still recognise it.
    if (found) place(t, b, coords);
    *rect = {b.x, b.y, b.width, b.height};
}

gint text_get_offset_at_point(AtkText* t, gint x, gint y, AtkCoordType coords) {
    // Sends the window's own corner through place() to learn where it lies in the caller's
    // coordinates, then subtracts it. With the window at 100,50, the screen point 110,70 becomes
    // 10,20 in the window.
    a11y::Bounds origin{0, 0, 0, 0};
    place(t, origin, coords);
    return adapter->tree().offset_at_point(control_of(t), x - origin.x, y - origin.y).value_or(-1);
}

// Moving the caret or the selection is the user's; it is made on the event loop.
gboolean caret_later(AtkText* t, a11y::Caret caret) {
    Control* control = &control_of(t);
    const int count = a11y::character_count(text_of(t));
    // The count itself is allowed, as the caret may stand after the last character: five
    // characters accept 0 to 5.
    const auto inside = [count](int at) { return at >= 0 && at <= count; };
    if (!inside(caret.offset) || !inside(caret.selection_start) || !inside(caret.selection_end)) {
        return FALSE;
    }
    // TRUE means that the move was queued, not that it was made: what set_caret answers later is
    // dropped. The control must still exist when the action runs.
    adapter->later([control, caret] { adapter->host().set_caret(*control, caret); });
    return TRUE;
}

gboolean text_set_caret_offset(AtkText* t, gint offset) {
    // Equal ends make an empty selection, so moving the caret also drops what was selected.
    return caret_later(t, {offset, offset, offset});
}

gboolean text_set_selection(AtkText* t, gint index, gint start, gint end) {
    if (index != 0) return FALSE;
    const int count = a11y::character_count(text_of(t));
    // A negative end must be replaced before the swap, or it would become the start and be
    // refused. With eight characters, 5 and -1 select 5 to 8; 6 and 2 select 2 to 6, with the
    // caret at 6.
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
    // The selection collapses to where the caret stands, so the caret does not move.
    const int offset = adapter->tree().caret(control_of(t)).offset;
    return caret_later(t, {offset, offset, offset});
}
}  // namespace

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

namespace {
// Replaces the whole text, which the action owns because the caller's string may be gone by the
// time it runs.
void edit_later(AtkEditableText* t, std::string text) {
    Control* control = &control_of(t);
    adapter->later([control, text = std::move(text)] { adapter->tree().set_text(*control, text); });
}

void editable_set_text_contents(AtkEditableText* t, const gchar* text) {
    // The call has no result to return, so null or malformed text is dropped silently.
    if (text != nullptr && g_utf8_validate(text, -1, nullptr)) edit_later(t, text);
}

// The length counts bytes but the position counts characters, and the position is moved past the
// insertion at once, before the queued edit is made.
void editable_insert_text(AtkEditableText* t, const gchar* string, gint length, gint* position) {
    if (string == nullptr || position == nullptr) return;
    if (length < 0) length = static_cast<gint>(std::strlen(string));
    // Also refuses a length that cuts a character in two or takes in a NUL.
    if (!g_utf8_validate(string, length, nullptr)) return;
    std::string text = text_of(t);
    const int at = std::clamp(*position, 0, a11y::character_count(text));
    const std::string inserted(string, static_cast<std::size_t>(length));
    // In "añb", position 2 is byte 3; inserting "é" there gives "añéb" and position 3.
    text.insert(a11y::byte_offset(text, at), inserted);
    *position = at + a11y::character_count(inserted);
    edit_later(t, std::move(text));
}

void editable_delete_text(AtkEditableText* t, gint start, gint end) {
    std::string text = text_of(t);
    const int count = a11y::character_count(text);
    if (end < 0 || end > count) end = count;
    start = std::clamp(start, 0, count);
    // An empty or reversed range queues no edit.
    if (end <= start) return;
    const std::size_t from = a11y::byte_offset(text, start);
    // Both offsets are worked out before the text shrinks. Deleting 1 to 2 from "añb" erases bytes
    // 1 and 2 and leaves "ab".
    text.erase(from, a11y::byte_offset(text, end) - from);
    edit_later(t, std::move(text));
}
}  // namespace

// Fills these three slots and leaves the interface's others as they came.
void editable_init(gpointer g_iface, gpointer) {
    auto* iface = static_cast<AtkEditableTextIface*>(g_iface);
    iface->set_text_contents = editable_set_text_contents;
    iface->insert_text = editable_insert_text;
    iface->delete_text = editable_delete_text;
}

}  // namespace forms::atk
