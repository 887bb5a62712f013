/*
 * Carries calls from the C++ side to the JavaScript object formsPage. Each EM_JS function above
 * has a JavaScript body and takes only numbers and pointers; the typed functions below turn
 * strings, enums, bools and wide integers into those and call it. No state is kept here: a call
 * about a control passes its number along. Strings are copied out of the module's memory while the
 * call runs, so a c_str() need not outlive it.
 */
#include "page.h"

#include <emscripten/emscripten.h>

#include <cstdlib>

// clang-format off
EM_JS(void, forms_page_create, (int id, const char* name, const char* kind, int parent,
                                int group), {
    formsPage.create(id, UTF8ToString(name), UTF8ToString(kind), parent, group);
});
EM_JS(void, forms_page_place, (int id, double x, double y, double w, double h), {
    formsPage.place(id, x, y, w, h);
});
EM_JS(void, forms_page_caption, (int id, const char* text), {
    formsPage.caption(id, UTF8ToString(text));
});
// The three style flags reach formsPage.font as the numbers 0 or 1, without the !! that other
// flags get, so a strict comparison with true would fail there.
EM_JS(void, forms_page_font, (int id, const char* family, double points, int weight, int italic,
                              int underline, int strikethrough), {
    formsPage.font(id, UTF8ToString(family), points, weight, italic, underline, strikethrough);
});
// The colour travels as a double, which holds a 32-bit value exactly: 0xFF8000 arrives as
// 16744448, and the default marker as -1.
EM_JS(void, forms_page_colour, (int id, int which, double rgb), {
    formsPage.colour(id, which, rgb);
});
// A C++ bool crosses as 0 or 1; the !! makes it a real JavaScript boolean.
EM_JS(void, forms_page_visible, (int id, int shown), { formsPage.visible(id, !!shown); });
EM_JS(void, forms_page_enabled, (int id, int on), { formsPage.enabled(id, !!on); });
// Passed on as a number, without !!, because the grayed state 2 would otherwise become the same as
// 1.
EM_JS(void, forms_page_checked, (int id, int state), { formsPage.checked(id, state); });
EM_JS(void, forms_page_range, (int id, int min, int max, int value), {
    formsPage.range(id, min, max, value);
});
EM_JS(void, forms_page_scroll_bar_parts, (int id, int arrow, int track_width, int thumb_left,
                                         int thumb_width), {
    formsPage.scrollBarParts(id, arrow, track_width, thumb_left, thumb_width);
});
EM_JS(void, forms_page_text, (int id, const char* text), {
    formsPage.text(id, UTF8ToString(text));
});
EM_JS(void, forms_page_text_capacity, (int id, double bytes), {
    formsPage.textCapacity(id, bytes);
});
EM_JS(void, forms_page_label_style, (int id, int alignment, int border), {
    formsPage.labelStyle(id, alignment, !!border);
});
EM_JS(void, forms_page_picture_border, (int id, int border), {
    formsPage.pictureBorder(id, !!border);
});
EM_JS(void, forms_page_image_border, (int id, int border), {
    formsPage.imageBorder(id, !!border);
});
EM_JS(void, forms_page_show, (int id), { formsPage.show(id); });
EM_JS(void, forms_page_focus, (int id), { formsPage.focus(id); });
EM_JS(void, forms_page_held, (int id, int down), { formsPage.held(id, !!down); });
EM_JS(void, forms_page_timer, (int id, double interval), { formsPage.timer(id, interval); });
EM_JS(void, forms_page_beep, (), { formsPage.beep(); });
// Both texts become JavaScript strings before report is called, so the page may keep them after
// the C++ strings are gone.
EM_JS(void, forms_page_report, (const char* title, const char* message), {
    formsPage.report(UTF8ToString(title), UTF8ToString(message));
});
EM_JS(void, forms_page_end, (int closed), { formsPage.end(!!closed); });
// clang-format on

namespace forms::web::page {

void create(int id, const std::string& name, const char* kind, int parent, int group) {
    forms_page_create(id, name.c_str(), kind, parent, group);
}
void place(int id, double x, double y, double width, double height) {
    forms_page_place(id, x, y, width, height);
}
// UTF8ToString reads up to the first NUL, so a text's length need not be passed.
void caption(int id, const std::string& text) { forms_page_caption(id, text.c_str()); }
void font(int id, const std::string& family, double points, int weight, bool italic, bool underline,
          bool strikethrough) {
    forms_page_font(id, family.c_str(), points, weight, italic, underline, strikethrough);
}
// The enumerators' numbers are what the script receives, 0 for Back and 1 for Fore: renumbering
// Colouring means changing the page's side too.
void colour(int id, Colouring which, long rgb) {
    forms_page_colour(id, static_cast<int>(which), static_cast<double>(rgb));
}
void visible(int id, bool shown) { forms_page_visible(id, shown); }
void enabled(int id, bool on) { forms_page_enabled(id, on); }
void checked(int id, int state) { forms_page_checked(id, state); }
void range(int id, int min, int max, int value) { forms_page_range(id, min, max, value); }
void scroll_bar_parts(int id, int arrow, int track_width, int thumb_left, int thumb_width) {
    forms_page_scroll_bar_parts(id, arrow, track_width, thumb_left, thumb_width);
}
void text(int id, const std::string& text) { forms_page_text(id, text.c_str()); }
void image_border(int id, bool border) { forms_page_image_border(id, border); }
// A double counts whole bytes exactly up to 2 to the power of 53, far beyond a text's size.
void text_capacity(int id, std::size_t bytes) {
    forms_page_text_capacity(id, static_cast<double>(bytes));
}
void label_style(int id, int alignment, bool border) {
    forms_page_label_style(id, alignment, border);
}
void picture_border(int id, bool border) { forms_page_picture_border(id, border); }
void show(int id) { forms_page_show(id); }
void focus(int id) { forms_page_focus(id); }
void held(int id, bool down) { forms_page_held(id, down); }
// The interval becomes a double so that the script gets an ordinary number whatever the width of
// long.
void timer(int id, long interval) { forms_page_timer(id, static_cast<double>(interval)); }
void beep() { forms_page_beep(); }
void report(const std::string& title, const std::string& message) {
    forms_page_report(title.c_str(), message.c_str());
}
void end(bool closed) { forms_page_end(closed); }
}  // namespace forms::web::page
