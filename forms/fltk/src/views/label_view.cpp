#include "views/label_view.h"

#include <FL/Fl_Box.H>

#include "views/clickable.h"

namespace forms::fltk {

namespace {

// A label: its caption in a box of its BackColor, optionally with a thin border.
class LabelView : public Clickable<Fl_Box> {
  public:
    LabelView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
        align(alignment());
    }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::BorderStyle:
            case Prop::BackStyle: {
                const bool border = stored(control_, Prop::BorderStyle) != 0;
                const bool opaque =
                    !control_.has(Prop::BackStyle) || stored(control_, Prop::BackStyle) != 0;
                box(opaque ? (border ? FL_BORDER_BOX : FL_FLAT_BOX)
                           : (border ? FL_BORDER_FRAME : FL_NO_BOX));
                opaque_ = opaque;
                repaint_area();
                break;
            }
            case Prop::Alignment:
                align(alignment());
                repaint_area();
                break;
            default:
                View::update(prop);
        }
    }

  private:
    // Captions start at the top and wrap, as labels do; Alignment 0 left, 1 right, 2 centred.
    Fl_Align alignment() const {
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
        switch (stored_integer(control_, Prop::Alignment)) {
            case 0:
                align |= FL_ALIGN_LEFT;
                break;
            case 1:
                align |= FL_ALIGN_RIGHT;
                break;
            default:
                break;
        }
        return align;
    }
};

}  // namespace

View* make_label_view(Control& control, const ViewContext& context, const Rect& r) {
    return new LabelView(control, context, r);
}

}  // namespace forms::fltk
