#include "views/scroll_bar_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>

#include "forms/placement.h"
#include "views/box_and_label_types.h"

namespace forms::fltk {

namespace {

// A horizontal scroll bar drawn from the runtime's layout (placement.h), which the mouse's hit
// test and drag read as well: the arrows, the track and the thumb are where they are drawn, on
// any FLTK version and on every face. Each press becomes the runtime's line or page step and the
// thumb's drag its drag.
class ScrollBarView : public Fl_Widget, public View {
  public:
    ScrollBarView(Control& control, const ViewContext& context, const Rect& r)
        : Fl_Widget(r.x, r.y, r.w, r.h), View(control, context) {
        box(FL_FLAT_BOX);
        color(palette::light);
    }
    ~ScrollBarView() override { Fl::remove_timeout(repeat, this); }
    Fl_Widget& widget() override { return *this; }

    void update(Prop prop) override {
        switch (prop) {
            case Prop::Min:
            case Prop::Max:
            case Prop::Value:
                redraw();
                break;
            default:
                View::update(prop);
        }
    }

    int handle(int event) override {
        switch (event) {
            case FL_PUSH:
                return push();
            case FL_DRAG:
                mouse_x_ = Fl::event_x();
                mouse_inside_ = Fl::event_inside(this);
                if (part_ == Press::Thumb) drag();
                return part_ != Press::Nothing;
            case FL_RELEASE:
                return release();
            case FL_MOUSEWHEEL: {
                // The runtime's keys are its own; the wheel comes to the control under it.
                const int notches = Fl::event_dy() != 0 ? Fl::event_dy() : Fl::event_dx();
                if (notches == 0) return 0;
                deliver([this, notches] { runtime().user_wheel(control_, notches); });
                return 1;
            }
            case FL_FOCUS:
            case FL_UNFOCUS:
                if (!Fl::visible_focus()) return 0;
                redraw();
                return 1;
            default:
                return 0;
        }
    }

    void draw() override {
        const Layout l = layout();
        draw_box(box(), x(), y(), w(), h(), color());
        if (l.parts.arrow > 0) {
            draw_arrow(l, true, part_ == Press::LineLeft);
            draw_arrow(l, false, part_ == Press::LineRight);
        }
        const int thumb_x = l.x + l.parts.thumb_x;
        draw_box(raised_box(), thumb_x, l.y, l.parts.thumb_width, l.parts.height, palette::face);
        if (Fl::focus() == this && Fl::visible_focus()) {
            draw_focus(raised_box(), thumb_x, l.y, l.parts.thumb_width, l.parts.height);
        }
    }

  private:
    using Part = ScrollBarLayout::Part;
    // What the held button is doing: a part's step, a drag of the thumb, or nothing.
    enum class Press { Nothing, LineLeft, LineRight, PageLeft, PageRight, Thumb };

    // The runtime's layout of the bar (placement.h) inside the widget's box, and where that
    // inner area starts on the window.
    struct Layout {
        int x, y;
        ScrollBarLayout parts;
    };

    Layout layout() const {
        const int inner_w = w() - Fl::box_dw(box());
        const int inner_h = h() - Fl::box_dh(box());
        return {x() + Fl::box_dx(box()), y() + Fl::box_dy(box()),
                scroll_bar_layout(control_, inner_w, inner_h)};
    }

    Press hit(int mx) const {
        const Layout l = layout();
        switch (l.parts.part_at(mx - l.x)) {
            case Part::LineLeft:
                return Press::LineLeft;
            case Part::PageLeft:
                return Press::PageLeft;
            case Part::Thumb:
                return Press::Thumb;
            case Part::PageRight:
                return Press::PageRight;
            case Part::LineRight:
                return Press::LineRight;
        }
        return Press::Nothing;
    }

    int push() {
        if (Fl::visible_focus()) take_focus();
        mouse_x_ = Fl::event_x();
        mouse_inside_ = true;
        part_ = hit(mouse_x_);
        if (part_ == Press::Thumb) {
            const Layout l = layout();
            grab_dx_ = mouse_x_ - (l.x + l.parts.thumb_x);
            return 1;
        }
        step_once();
        redraw();
        Fl::add_timeout(kFirstRepeat, repeat, this);
        return 1;
    }

    int release() {
        const Press part = part_;
        part_ = Press::Nothing;
        Fl::remove_timeout(repeat, this);
        redraw();
        if (part == Press::Thumb) deliver([this] { runtime().user_release(control_); });
        return part != Press::Nothing;
    }

    // The thumb keeps the pointer where it was taken.
    void drag() {
        const Layout l = layout();
        const int value = l.parts.value_at(mouse_x_ - grab_dx_ - l.x);
        const auto integer = static_cast<Integer>(std::clamp(value, -32768, 32767));
        deliver([this, integer] { runtime().user_drag(control_, integer); });
    }

    // One step of the pressed part; a held track press stops once the thumb reaches the mouse.
    void step_once() {
        switch (part_) {
            case Press::LineLeft:
                scroll(ScrollAction::LineLeft);
                break;
            case Press::LineRight:
                scroll(ScrollAction::LineRight);
                break;
            case Press::PageLeft:
                if (hit(mouse_x_) == Press::PageLeft) scroll(ScrollAction::PageLeft);
                break;
            case Press::PageRight:
                if (hit(mouse_x_) == Press::PageRight) scroll(ScrollAction::PageRight);
                break;
            default:
                break;
        }
    }

    static void repeat(void* data) {
        auto* self = static_cast<ScrollBarView*>(data);
        // A repeat may fall due before events that came in the meantime are read, on a loaded
        // machine: the button's release or the pointer's leaving goes first, so that a short
        // click stays one step and a step follows the pointer.
        if (fl_display != nullptr && XPending(fl_display) > 0) {
            Fl::repeat_timeout(kEventsFirst, repeat, data);
            return;
        }
        Fl::repeat_timeout(kNextRepeat, repeat, data);
        if (self->mouse_inside_) self->step_once();
    }

    void scroll(ScrollAction action) {
        deliver([this, action] { runtime().user_scroll(control_, action); });
    }

    // An arrow's raised square, pressed while the mouse holds it, with its arrowhead: a notched
    // head a third of the inner height deep, one pixel down and right when pressed.
    void draw_arrow(const Layout& l, bool left, bool pressed) {
        const int a = l.parts.arrow;
        const int bx = left ? l.x : l.x + l.parts.width - a;
        draw_box(pressed ? fl_down(raised_box()) : raised_box(), bx, l.y, a, a, palette::face);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        const int depth = std::max(1, (a - 4) / 3);
        const int shift = pressed ? 1 : 0;
        const int tip = bx + (a - depth - 1) / 2 + shift;  // the head's left edge
        const int cy = l.y + (a - 2 * depth - 1) / 2 + depth + shift;
        if (left) {
            fl_polygon(tip, cy, tip + depth, cy + depth, tip + depth - 1, cy, tip + depth,
                       cy - depth);
        } else {
            fl_polygon(tip + depth, cy, tip, cy + depth, tip + 1, cy, tip, cy - depth);
        }
    }

    static constexpr double kFirstRepeat = 0.5;
    static constexpr double kNextRepeat = 0.05;
    static constexpr double kEventsFirst = 0.005;

    Press part_ = Press::Nothing;
    int mouse_x_ = 0;
    bool mouse_inside_ = false;
    int grab_dx_ = 0;
};

}  // namespace

View* make_scroll_bar_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ScrollBarView(control, context, r);
}

}  // namespace forms::fltk
