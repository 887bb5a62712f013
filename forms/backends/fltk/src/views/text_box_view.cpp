#include "views/text_box_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forms/schema.h"
#include "selection.h"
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
        selection_color(color());  // no focus yet: no selection shows
        scrollbar_align(FL_ALIGN_RIGHT);
        style_scroll_bar(*mVScrollBar);
        style_scroll_bar(*mHScrollBar);
        // Pastes come through our own receiver: FLTK's fails on large texts.
        add_key_binding('v', FL_CTRL, paste_clipboard);
        add_key_binding(FL_Insert, FL_SHIFT, paste_clipboard);
    }
    ~TextBoxView() override { OwnedBuffer::text_buffer.remove_modify_callback(modified, this); }
    Fl_Widget& widget() override { return *this; }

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

    void use_full_input_method() {
        if (context_.input_method != nullptr && window() != nullptr && window()->shown()) {
            context_.input_method->use_full(fl_xid(window()));
        }
    }

    int handle(int event) override {
        switch (event) {
            case FL_ENTER:
                // The pointer on its way to a click: the user's input method is opened now,
                // before the box has the focus, so that the first keys need not wait for it.
                use_full_input_method();
                break;
            case FL_FOCUS:
                // Every compose sequence of the user's locale, from the first key typed here on.
                use_full_input_method();
                // The selection shows only while the box has the focus; it is kept for its return.
                selection_color(FL_SELECTION_COLOR);
                redraw();
                break;
            case FL_UNFOCUS:
                selection_color(color());
                redraw();
                break;
            case FL_PUSH:
                if (Fl::event_button() != FL_MIDDLE_MOUSE) break;
                // As FLTK's editor does, less its paste: the primary selection goes in where the
                // click is.
                if (Fl_Group::handle(event)) return 1;
                dragType = DRAG_NONE;
                OwnedBuffer::text_buffer.unselect();
                insert_position(xy_to_position(Fl::event_x(), Fl::event_y(), CURSOR_POS));
                take_focus();
                paste(Selection::Primary);
                return 1;
            case FL_KEYBOARD:
                if (Fl::focus() == this && !typing_fits()) {
                    refuse();
                    return 1;
                }
                break;
            case FL_DND_ENTER:
            case FL_DND_DRAG:
            case FL_DND_RELEASE:
                return 0;  // a drop would arrive through FLTK's receiver
            default:
                break;
        }
        return Fl_Text_Editor::handle(event);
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
                redraw();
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
    static int paste_clipboard(int, Fl_Text_Editor* editor) {
        static_cast<TextBoxView*>(editor)->paste(Selection::Clipboard);
        return 1;
    }

    void paste(Selection selection) {
        paste_.request(selection, fl_event_time, [this](Received received) {
            switch (received.outcome) {
                case Received::Outcome::Empty:
                    return;
                case Received::Outcome::TooLarge:
                    return refuse();
                case Received::Outcome::Failed:
                    std::fprintf(stderr, "%s: cannot paste: %s\n", context_.program_name.c_str(),
                                 received.problem.c_str());
                    return refuse();
                case Received::Outcome::Text:
                    break;
            }
            if (!fits(received.text.size())) return refuse();
            OwnedBuffer::text_buffer.remove_selection();
            insert(received.text.c_str());
            show_insert_position();
            set_changed();
        });
    }

    void refuse() const {
        deliver([this] { runtime().beep(); });
    }

    // Whether the text, with its selection replaced by `added` bytes, stays within the capacity.
    bool fits(std::size_t added) {
        int start = 0, end = 0;
        const std::size_t selected =
            OwnedBuffer::text_buffer.selection_position(&start, &end) ? end - start : 0;
        const auto length = static_cast<std::size_t>(OwnedBuffer::text_buffer.length());
        return length - selected + added <= kTextBoxCapacity;
    }

    // Whether a key that types text leaves it within the capacity.
    bool typing_fits() {
        const int key = Fl::event_key();
        if (key == FL_Enter || key == FL_KP_Enter) return fits(1);
        if (Fl::event_state() & (FL_CTRL | FL_ALT | FL_META)) return true;
        const char* typed = Fl::event_text();
        if (Fl::event_length() == 0 || static_cast<unsigned char>(typed[0]) < ' ') return true;
        return fits(static_cast<std::size_t>(Fl::event_length()));
    }

    // ScrollBars: 0 none, 1 horizontal, 2 vertical, 3 both. Lines wrap unless there is a
    // horizontal bar to reach their ends.
    void layout_text() {
        const int bars = presentation::stored_code(control_, Prop::ScrollBars);
        const bool multi_line = control_.has(Prop::MultiLine) && control_.boolean(Prop::MultiLine);
        const bool horizontal = bars == 1 || bars == 3;
        vertical_bar_ = bars == 2 || bars == 3;
        Fl_Align align = 0;
        if (vertical_bar_) align |= FL_ALIGN_RIGHT;
        if (horizontal) align |= FL_ALIGN_BOTTOM;
        scrollbar_align(align);
        scrollbar_width(align == 0 ? 0 : text_scroll_bar_width(context_.twips_per_pixel));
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

    static void modified(int, int inserted, int deleted, int, const char*, void* data) {
        auto* self = static_cast<TextBoxView*>(data);
        // FLTK tells selection changes here too; only a changed text is the box's Change.
        if (self->setting_ || (inserted == 0 && deleted == 0)) return;
        char* text = self->text_buffer.text();
        std::string typed(text);
        std::free(text);
        self->deliver(
            [self, &typed] { self->runtime().user_type(self->control_, std::move(typed)); });
    }

    bool setting_ = false;
    bool vertical_bar_ = false;
    SelectionReceiver paste_{kTextBoxCapacity};
};

}  // namespace

View* make_text_box_view(Control& control, const ViewContext& context, const Rect& r) {
    return new TextBoxView(control, context, r);
}

}  // namespace forms::fltk
