// HScrollBar: the platform's SCROLLBAR. Its position runs from 0 at the left to |Max - Min| at
// the right, Min at the left as on every face, so a bar whose Min is the larger runs the other
// way and still drags towards Max on the right; each request of the bar goes to the runtime.
#include <algorithm>
#include <cstdlib>

#include "views/views.h"

namespace forms::win32 {

namespace {

class ScrollBarView final : public View {
  public:
    using View::View;

    void update(Prop prop) override {
        if (prop == Prop::Value || prop == Prop::Min || prop == Prop::Max) return show_values();
        View::update(prop);
    }

    void show_values() override {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        // No page size: the thumb stays the platform's square one, as the runtime's layout has
        // it on the other faces, and the position still reaches the range's end.
        info.fMask = SIF_RANGE | SIF_POS | SIF_DISABLENOSCROLL;
        info.nMin = 0;
        info.nMax = std::abs(max() - min());
        info.nPos = position_of(control_.integer(Prop::Value));
        SetScrollInfo(hwnd_, SB_CTL, &info, TRUE);
    }

    void scroll(WPARAM request) override {
        if (host_.ended()) return;
        // A position fits the request's 16 bits: the span is at most 65535.
        const int position = HIWORD(request);
        switch (LOWORD(request)) {
            case SB_LINELEFT:
                runtime().user_scroll(control_, ScrollAction::LineLeft);
                break;
            case SB_LINERIGHT:
                runtime().user_scroll(control_, ScrollAction::LineRight);
                break;
            case SB_PAGELEFT:
                runtime().user_scroll(control_, ScrollAction::PageLeft);
                break;
            case SB_PAGERIGHT:
                runtime().user_scroll(control_, ScrollAction::PageRight);
                break;
            case SB_LEFT:
                runtime().user_set_value(control_, min());
                break;
            case SB_RIGHT:
                runtime().user_set_value(control_, max());
                break;
            case SB_THUMBTRACK:
                runtime().user_drag(control_, value_at(position));
                break;
            case SB_THUMBPOSITION:
                // The thumb let go there: the drag's last place, then its end.
                runtime().user_drag(control_, value_at(position));
                if (!host_.ended()) runtime().user_release(control_);
                break;
            case SB_ENDSCROLL:
                runtime().user_release(control_);
                break;
            default:
                break;
        }
        if (!host_.ended()) show_values();
    }

  protected:
    Look look() const override { return {L"SCROLLBAR", SBS_HORZ | WS_TABSTOP, 0, {}}; }

  private:
    Integer min() const { return control_.integer(Prop::Min); }
    Integer max() const { return control_.integer(Prop::Max); }

    int position_of(Integer value) const { return std::abs(value - min()); }

    Integer value_at(int position) const {
        const int towards_max = max() >= min() ? 1 : -1;
        const int span = std::abs(max() - min());
        return static_cast<Integer>(min() + towards_max * std::clamp(position, 0, span));
    }
};

}  // namespace

std::unique_ptr<View> make_scroll_bar_view(Control& control, ViewHost& host) {
    return std::make_unique<ScrollBarView>(control, host);
}

}  // namespace forms::win32
