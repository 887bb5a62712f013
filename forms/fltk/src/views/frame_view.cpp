#include "views/frame_view.h"

#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "views/box_and_label_types.h"
#include "views/clickable.h"

namespace forms::fltk {

namespace {

// A frame: an opaque box with an etched border whose caption interrupts its top line.
class FrameView : public Clickable<Fl_Group> {
  public:
    FrameView(Control& control, const ViewContext& context, const Rect& r)
        : Clickable(control, context, r) {
        end();
        resizable(nullptr);
        box(FL_FLAT_BOX);
        color(FL_BACKGROUND_COLOR);
        align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);  // drawn here, not above the frame
    }

    void draw() override {
        if (damage() & ~FL_DAMAGE_CHILD) draw_frame();
        draw_children();
    }

  private:
    void draw_frame() {
        fl_rectf(x(), y(), w(), h(), color());
        fl_font(labelfont(), labelsize());
        const int text_height = fl_height();
        const int line_y = y() + text_height / 2;
        draw_etched_frame(x(), line_y, w(), h() - (line_y - y()));
        if (label() == nullptr || *label() == '\0') return;
        // The caption and its backing interrupt the top line only: a caption as wide as the
        // frame is cut short of the lines at its right.
        fl_push_clip(x() + kEdge, y(), std::max(0, w() - 2 * kEdge), text_height);
        const int text_x = x() + 8;
        const int text_width = static_cast<int>(std::ceil(fl_width(label())));
        fl_rectf(text_x - 2, y(), text_width + 4, text_height, color());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), text_x, y() + text_height - fl_descent());
        fl_pop_clip();
    }

    static constexpr int kEdge = 2;  // the etched line's width on each side
};

}  // namespace

View* make_frame_view(Control& control, const ViewContext& context, const Rect& r) {
    return new FrameView(control, context, r);
}

}  // namespace forms::fltk
