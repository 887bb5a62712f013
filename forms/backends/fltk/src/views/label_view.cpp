/*
 * Shows a label as an FLTK box whose type, alignment and opacity follow the control's stored
 * properties. The constructor sets a plain filled box; update() then handles border, back style
 * and alignment itself and leaves other properties to View. Clicks come through Clickable.
 */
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
                // Both styles are read whichever one changed, because a single FLTK box type
                // expresses the pair: a border with a clear background gives FL_BORDER_FRAME, an
                // outline with no fill.
                const bool border = presentation::style_on(control_, Prop::BorderStyle);
                const bool opaque = presentation::style_on(control_, Prop::BackStyle, true);
                box(opaque ? (border ? FL_BORDER_BOX : FL_FLAT_BOX)
                           : (border ? FL_BORDER_FRAME : FL_NO_BOX));
                // Must agree with the box type just set: the frame and the empty box do not paint
                // their background.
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
    // Captions start at the top and wrap, as labels do.
    Fl_Align alignment() const {
        Fl_Align align = FL_ALIGN_INSIDE | FL_ALIGN_TOP | FL_ALIGN_WRAP;
        switch (presentation::alignment(control_)) {
            case presentation::Alignment::Left:
                align |= FL_ALIGN_LEFT;
                break;
            case presentation::Alignment::Right:
                align |= FL_ALIGN_RIGHT;
                break;
            // No flag to add: FLTK centres text across the box when neither left nor right is set.
            case presentation::Alignment::Centre:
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
