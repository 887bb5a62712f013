/*
 * Shows a message in a modal window and blocks until it is closed. The constructor measures the
 * wrapped message first, since the window's height and the button's place follow from it. Running
 * then loops over FLTK's events until the OK button or the window's own callback hides the window.
 */
#include "report_dialog.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace forms::fltk {

namespace {

constexpr int margin = 10;
constexpr int icon_size = 50;
constexpr int text_width = 400;  // the message wraps at this width
constexpr int button_width = 90, button_height = 25;

// A label shows "@@" as "@", and "@" as the start of one of FLTK's symbols.
std::string as_label(const std::string& message) {
    std::string out;
    for (char c : message) {
        out += c;
        if (c == '@') out += '@';
    }
    return out;
}

// The message's height wrapped at text_width, in the dialog's font.
int text_height(const std::string& message) {
    // Must match the font and size set on text_, or the measured height would not fit the drawn
    // text.
    fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
    int w = text_width, h = 0;
    // The width passed in is the wrap limit; the last argument makes "@@" measure as the single
    // "@" that is drawn.
    fl_measure(as_label(message).c_str(), w, h, 1);
    return std::max(h, icon_size);
}

}  // namespace

// A one-line message takes the icon's 50 pixels, so the window is 480 by 105 and the button sits
// at 380, 70.
ReportDialog::ReportDialog(const std::string& title, const std::string& message)
    : Fl_Double_Window(2 * margin + icon_size + margin + text_width,
                       3 * margin + text_height(message) + button_height),
      title_(title),
      message_(message),
      icon_(margin, margin, icon_size, icon_size, "!"),
      text_(2 * margin + icon_size, margin, text_width, text_height(message)),
      ok_(w() - margin - button_width, h() - margin - button_height, button_width, button_height,
          "OK") {
    // The members added themselves to this window as they were built; widgets created later must
    // not.
    end();
    copy_label(title_.c_str());
    set_modal();
    icon_.box(FL_THIN_UP_BOX);
    icon_.labelfont(FL_TIMES_BOLD);
    icon_.labelsize(34);
    icon_.color(FL_WHITE);
    icon_.labelcolor(FL_BLUE);
    // Copied, because the escaped string is a temporary.
    text_.copy_label(as_label(message_).c_str());
    text_.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP | FL_ALIGN_TOP);
    text_.labeltype(FL_NORMAL_LABEL);
    text_.labelfont(FL_HELVETICA);
    text_.labelsize(FL_NORMAL_SIZE);
    ok_.callback(
        [](Fl_Widget* button, void*) { static_cast<ReportDialog*>(button->window())->close(); });
    // Escape and the close box call the window's callback: they close it too.
    callback([](Fl_Widget* window, void*) { static_cast<ReportDialog*>(window)->close(); });
}

void ReportDialog::run() {
    // Moves the window, so it comes before showing it.
    hotspot(&ok_);
    show();
    ok_.take_focus();
    while (shown()) Fl::wait();
}

void ReportDialog::close() { hide(); }

accessible::Bounds ReportDialog::on_screen(const Fl_Widget& widget) const {
    return {x_root() + widget.x(), y_root() + widget.y(), widget.w(), widget.h()};
}

accessible::Bounds ReportDialog::window_bounds() const { return {x_root(), y_root(), w(), h()}; }
accessible::Bounds ReportDialog::text_bounds() const { return on_screen(text_); }
accessible::Bounds ReportDialog::button_bounds() const { return on_screen(ok_); }

}  // namespace forms::fltk
