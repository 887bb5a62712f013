#include "views/text_box_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "units.h"
#include "views/box_and_label_types.h"

namespace forms::fltk {

namespace {

// Constructed before the editor and destroyed after it: the editor refers to its buffer.
struct OwnedBuffer {
    Fl_Text_Buffer text_buffer;
};

class TextBoxView : private OwnedBuffer, public Fl_Text_Editor, public View {
  public:
    TextBoxView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Text_Editor(r.x, r.y, r.w, r.h), View(control, context) {
        // Attaching the buffer measures the text font: give it ours first, so that FLTK's
        // default face is never looked up. FLTK measures by making the font current and then
        // the one that was current before: ours again, not a face that nothing shows.
        const FlFont f = font();
        textfont(f.face);
        textsize(f.size);
        fl_font(f.face, f.size);
        buffer(&text_buffer);
        OwnedBuffer::text_buffer.add_modify_callback(modified, this);
        box(sunken_box());
        color(FL_BACKGROUND2_COLOR);
        scrollbar_align(FL_ALIGN_RIGHT);
        style_scroll_bar(*mVScrollBar);
        style_scroll_bar(*mHScrollBar);
        show_selection(false);
    }
    ~TextBoxView() override { OwnedBuffer::text_buffer.remove_modify_callback(modified, this); }
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override {
        // Every compose sequence of the user's locale, from the first key typed here on.
        if (event == FL_FOCUS && context_.input_method != nullptr && window() != nullptr &&
            window()->shown()) {
            context_.input_method->use_full(fl_xid(window()));
        }
        const int handled = Fl_Text_Editor::handle(event);
        if (event == FL_FOCUS || event == FL_UNFOCUS) show_selection(event == FL_FOCUS);
        return handled;
    }

    // FLTK shows the vertical bar only once the text fills the box; a text box that has one
    // shows it always. Lines wrap at the same width either way.
    void resize(int x_, int y_, int w_, int h_) override {
        Fl_Text_Editor::resize(x_, y_, w_, h_);
        if (!vertical_bar_ || mVScrollBar->visible()) return;
        const int ix = x() + Fl::box_dx(box()), iy = y() + Fl::box_dy(box());
        const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
        const int bar = scrollbar_width();
        text_area.w = std::max(0, text_area.w - bar);
        mVScrollBar->resize(ix + iw - bar, iy, bar, mHScrollBar->visible() ? ih - bar : ih);
        mVScrollBar->value(0, 1, 0, 1);
        mVScrollBar->show();
    }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Text: {
                const std::string& text = control_.string(prop);
                char* shown = OwnedBuffer::text_buffer.text();
                const bool same = text == shown;
                std::free(shown);
                if (same) return;
                setting_ = true;
                OwnedBuffer::text_buffer.text(text.c_str());
                setting_ = false;
                break;
            }
            case Prop::Font: {
                const FlFont f = font();
                textfont(f.face);
                textsize(f.size);
                redraw();
                break;
            }
            case Prop::MultiLine:
            case Prop::ScrollBars:
                layout_text();
                break;
            case Prop::BackColor:
                color(set_colour(prop).value_or(FL_BACKGROUND2_COLOR));
                show_selection(Fl::focus() == this);
                break;
            case Prop::ForeColor:
                textcolor(set_colour(prop).value_or(FL_FOREGROUND_COLOR));
                redraw();
                break;
            default:
                View::update(prop);
        }
    }

  private:
    // The selection stays while the box has no focus, but shows only while it has: FLTK would
    // paint it faded over the box's colour.
    void show_selection(bool focused) {
        selection_color(focused ? FL_SELECTION_COLOR : color());
        redraw();
    }

    // ScrollBars: 0 none, 1 horizontal, 2 vertical, 3 both. Lines wrap unless there is a
    // horizontal bar to reach their ends.
    void layout_text() {
        const int bars = stored_integer(control_, Prop::ScrollBars);
        const bool multi_line = control_.has(Prop::MultiLine) && control_.boolean(Prop::MultiLine);
        const bool horizontal = bars == 1 || bars == 3;
        vertical_bar_ = bars == 2 || bars == 3;
        Fl_Align align = 0;
        if (vertical_bar_) align |= FL_ALIGN_RIGHT;
        if (horizontal) align |= FL_ALIGN_BOTTOM;
        scrollbar_align(align);
        // FLTK's bar width is for 96 DPI; the box itself is measured in twips.
        scrollbar_width(align == 0 ? 0
                                   : scaled_pixels(Fl::scrollbar_size(), context_.twips_per_pixel));
        // The margins of FLTK's text area: three pixels on each side.
        const int wrap_at = w() - Fl::box_dw(box()) - 6 - (vertical_bar_ ? scrollbar_width() : 0);
        if (multi_line && !horizontal) {
            wrap_mode(WRAP_AT_PIXEL, std::max(1, wrap_at));
        } else {
            wrap_mode(WRAP_NONE, 0);
        }
        resize(x(), y(), w(), h());
        redraw();
    }

    static void modified(int, int, int, int, const char*, void* data) {
        auto* self = static_cast<TextBoxView*>(data);
        if (self->setting_) return;
        char* text = self->text_buffer.text();
        std::string typed(text);
        std::free(text);
        self->deliver(
            [self, &typed] { self->runtime().user_type(self->control_, std::move(typed)); });
    }

    bool setting_ = false;
    bool vertical_bar_ = false;
};

}  // namespace

View* make_text_box_view(Control& control, const ViewContext& context, const Rect& r) {
    return new TextBoxView(control, context, r);
}

}  // namespace forms::fltk
