#include "views/scroll_bar_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <cmath>

#include "views/box_and_label_types.h"

namespace forms::fltk {

namespace {

// A horizontal scroll bar drawn from one layout of our own, which the mouse's hit test reads as
// well: the arrows, the track and the thumb are where they are drawn, on any FLTK version. Each
// press becomes the runtime's line or page step and the thumb's drag its drag.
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
                if (part_ == Part::Thumb) drag();
                return part_ != Part::Nothing;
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
        if (l.arrows) {
            draw_arrow(l, true, part_ == Part::LineLeft);
            draw_arrow(l, false, part_ == Part::LineRight);
        }
        draw_box(raised_box(), l.thumb_x, l.y, l.thumb_w, l.h, palette::face);
        if (Fl::focus() == this && Fl::visible_focus()) {
            draw_focus(raised_box(), l.thumb_x, l.y, l.thumb_w, l.h);
        }
    }

  private:
    enum class Part { Nothing, LineLeft, LineRight, PageLeft, PageRight, Thumb };

    // Inside the bar's box: a square arrow at each end when the bar is at least three times as
    // long as it is high, the track between them, and in the track a square thumb placed by the
    // value between Min and Max.
    struct Layout {
        int x, y, w, h;
        bool arrows;
        int track_x, track_w;
        int thumb_x, thumb_w;
    };

    Layout layout() const {
        Layout l{};
        l.x = x() + Fl::box_dx(box());
        l.y = y() + Fl::box_dy(box());
        l.w = w() - Fl::box_dw(box());
        l.h = h() - Fl::box_dh(box());
        l.arrows = l.w >= 3 * l.h;
        l.track_x = l.arrows ? l.x + l.h : l.x;
        l.track_w = l.arrows ? l.w - 2 * l.h : l.w;
        l.thumb_w = std::max(1, std::min(l.h, l.track_w));
        const double min = stored_number(control_, Prop::Min);
        const double range = stored_number(control_, Prop::Max) - min;
        const double fraction =
            range == 0 ? 0.5
                       : std::clamp((stored_number(control_, Prop::Value) - min) / range, 0.0, 1.0);
        l.thumb_x = l.track_x + static_cast<int>(fraction * (l.track_w - l.thumb_w) + .5);
        return l;
    }

    Part hit(int mx) const {
        const Layout l = layout();
        if (mx < l.track_x) return Part::LineLeft;
        if (mx >= l.track_x + l.track_w) return Part::LineRight;
        if (mx < l.thumb_x) return Part::PageLeft;
        if (mx >= l.thumb_x + l.thumb_w) return Part::PageRight;
        return Part::Thumb;
    }

    int push() {
        if (Fl::visible_focus()) take_focus();
        mouse_x_ = Fl::event_x();
        mouse_inside_ = true;
        part_ = hit(mouse_x_);
        if (part_ == Part::Thumb) {
            grab_dx_ = mouse_x_ - layout().thumb_x;
            return 1;
        }
        step_once();
        redraw();
        Fl::add_timeout(kFirstRepeat, repeat, this);
        return 1;
    }

    int release() {
        const Part part = part_;
        part_ = Part::Nothing;
        Fl::remove_timeout(repeat, this);
        redraw();
        if (part == Part::Thumb) deliver([this] { runtime().user_release(control_); });
        return part != Part::Nothing;
    }

    void drag() {
        const Layout l = layout();
        const int travel = l.track_w - l.thumb_w;
        const double fraction =
            travel > 0 ? std::clamp(static_cast<double>(mouse_x_ - grab_dx_ - l.track_x) / travel,
                                    0.0, 1.0)
                       : 0.0;
        const double min = stored_number(control_, Prop::Min);
        const double value =
            min + std::round(fraction * (stored_number(control_, Prop::Max) - min));
        const auto integer = static_cast<Integer>(std::clamp(value, -32768.0, 32767.0));
        deliver([this, integer] { runtime().user_drag(control_, integer); });
    }

    // One step of the pressed part; a held track press stops once the thumb reaches the mouse.
    void step_once() {
        switch (part_) {
            case Part::LineLeft:
                scroll(ScrollAction::LineLeft);
                break;
            case Part::LineRight:
                scroll(ScrollAction::LineRight);
                break;
            case Part::PageLeft:
                if (hit(mouse_x_) == Part::PageLeft) scroll(ScrollAction::PageLeft);
                break;
            case Part::PageRight:
                if (hit(mouse_x_) == Part::PageRight) scroll(ScrollAction::PageRight);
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
        const int bx = left ? l.x : l.x + l.w - l.h;
        draw_box(pressed ? fl_down(raised_box()) : raised_box(), bx, l.y, l.h, l.h, palette::face);
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        const int depth = std::max(1, (l.h - 4) / 3);
        const int shift = pressed ? 1 : 0;
        const int tip = bx + (l.h - depth - 1) / 2 + shift;  // the head's left edge
        const int cy = l.y + (l.h - 2 * depth - 1) / 2 + depth + shift;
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

    Part part_ = Part::Nothing;
    int mouse_x_ = 0;
    bool mouse_inside_ = false;
    int grab_dx_ = 0;
};

}  // namespace

View* make_scroll_bar_view(Control& control, const ViewContext& context, const Rect& r) {
    return new ScrollBarView(control, context, r);
}

}  // namespace forms::fltk
