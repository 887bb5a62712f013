#include "views/frame_view.h"

#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>

#include "views/box_and_label_types.h"
#include "views/clickable.h"

namespace forms::fltk {

namespace {

// A frame: an opaque box with an engraved border whose caption interrupts its top line.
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
        // An etched line: shadow, and highlight one pixel in and down, in the runtime's greys.
        const int right = x() + w() - 1, bottom = y() + h() - 1;
        fl_color(palette::shadow);
        fl_rect(x(), line_y, w() - 1, bottom - line_y);
        fl_color(palette::highlight);
        fl_xyline(x() + 1, line_y + 1, right - 2);
        fl_yxline(x() + 1, line_y + 1, bottom - 2);
        fl_xyline(x(), bottom, right);
        fl_yxline(right, line_y, bottom);
        if (label() == nullptr || *label() == '\0') return;
        // The caption interrupts the top line only: its backing stops short of the side lines.
        const int text_x = x() + 8;
        const int text_width = static_cast<int>(std::ceil(fl_width(label())));
        const int backing_right = std::min(text_x + text_width + 2, right - 2);
        fl_rectf(text_x - 2, y(), std::max(0, backing_right - (text_x - 2)), line_y + 2 - y(),
                 color());
        fl_push_clip(x() + 2, y(), std::max(0, w() - 4), h());
        fl_color(active_r() ? labelcolor() : fl_inactive(labelcolor()));
        fl_draw(label(), text_x, y() + text_height - fl_descent());
        fl_pop_clip();
    }
};

}  // namespace

View* make_frame_view(Control& control, const ViewContext& context, const Rect& r) {
    return new FrameView(control, context, r);
}

}  // namespace forms::fltk
