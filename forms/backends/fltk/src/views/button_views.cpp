#include "views/button_views.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>

namespace forms::fltk {

namespace {

// FLTK's buttons as they are; a press goes to the runtime, which decides what it changes.
template <class Base>
class ButtonView : public Base, public View {
  public:
    ButtonView(Control& control, const ViewContext& context, const Rect& r)
        : Base(r.x, r.y, r.w, r.h), View(control, context) {
        Base::callback(pressed);
        Base::when(FL_WHEN_RELEASE);
    }
    Fl_Widget& widget() override { return *this; }

  protected:
    // The value that the runtime stores, shown on the button.
    virtual void show_value() {}
    // Toggle buttons change their own value as they are clicked; the runtime owns it.
    static void pressed(Fl_Widget* widget, void*) {
        auto* self = static_cast<ButtonView*>(widget);
        self->show_value();
        self->deliver([self] { self->runtime().user_click(self->control_); });
    }
};

class CommandButtonView : public ButtonView<Fl_Button> {
  public:
    using ButtonView::ButtonView;
    void show_held(bool down) override { value(down ? 1 : 0); }  // FLTK redraws it
};

// Option buttons and check boxes: opaque, showing the Value the runtime stores, with their focus
// round the caption alone (FLTK's own goes round the whole control, well past a short caption).
template <class Base>
class CaptionFocus : public ButtonView<Base> {
  public:
    CaptionFocus(Control& control, const ViewContext& context, const Rect& r)
        : ButtonView<Base>(control, context, r) {
        this->box(FL_FLAT_BOX);  // opaque: repaints need no help from the container
        this->color(FL_BACKGROUND_COLOR);
    }

    void update(Prop prop) override {
        if (prop == Prop::Value) {
            this->show_value();
            return;
        }
        View::update(prop);
    }

    void draw() override {
        const int shown = Fl::visible_focus();
        Fl::visible_focus(0);
        Base::draw();
        Fl::visible_focus(shown);
        if (shown && Fl::focus() == this) draw_caption_focus();
    }

  private:
    void draw_caption_focus() {
        const char* text = this->label();
        if (text == nullptr || *text == '\0') return;
        // Where FLTK puts the caption: after the mark, as large as the font, 2 pixels either side.
        const int left = Fl::box_dx(this->box()) + 2 + this->labelsize() + 2;
        int width = 0, height = 0;
        fl_font(this->labelfont(), this->labelsize());
        fl_measure(text, width, height, 0);
        const int x = this->x() + left - 1;
        const int y = this->y() + (this->h() - height) / 2 - 1;
        const int w = std::min(width + 2, this->x() + this->w() - x);
        fl_color(fl_contrast(FL_BLACK, this->color()));
        fl_line_style(FL_DOT);
        fl_rect(x, std::max(y, this->y()), w, std::min(height + 2, this->h()));
        fl_line_style(0);
    }
};

class OptionButtonView : public CaptionFocus<Fl_Round_Button> {
  public:
    using CaptionFocus::CaptionFocus;

  protected:
    void show_value() override { value(control_.boolean(Prop::Value) ? 1 : 0); }
};

// Value 0 clear, 1 checked, 2 grayed: a grey check.
class CheckBoxView : public CaptionFocus<Fl_Check_Button> {
  public:
    using CaptionFocus::CaptionFocus;

    // The gtk+ scheme draws the check in the toolkit's selection colour whatever the box's own
    // is: a grayed box lends its grey to that colour while it draws.
    void draw() override {
        if (selection_color() == FL_SELECTION_COLOR) return CaptionFocus::draw();
        const unsigned toolkit = Fl::get_color(FL_SELECTION_COLOR);
        Fl::set_color(FL_SELECTION_COLOR, Fl::get_color(selection_color()));
        CaptionFocus::draw();
        Fl::set_color(FL_SELECTION_COLOR, toolkit);
    }

  protected:
    void show_value() override {
        const Integer v = presentation::stored_code(control_, Prop::Value);
        selection_color(v == 2 ? fl_inactive(FL_SELECTION_COLOR) : FL_SELECTION_COLOR);
        value(v != 0 ? 1 : 0);
        redraw();
    }
};

}  // namespace

View* make_command_button_view(Control& control, const ViewContext& context, const Rect& r) {
    return new CommandButtonView(control, context, r);
}

View* make_option_button_view(Control& control, const ViewContext& context, const Rect& r) {
    return new OptionButtonView(control, context, r);
}

View* make_check_box_view(Control& control, const ViewContext& context, const Rect& r) {
    return new CheckBoxView(control, context, r);
}

}  // namespace forms::fltk
