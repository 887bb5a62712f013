// Containers and passive controls: a click that no child takes is their own.
#pragma once

#include <FL/Fl.H>

#include "views/view.h"

namespace forms::fltk {

// A click that no child takes is the container's or the passive control's own.
template <class Base>
class Clickable : public Base, public View {
  public:
    Clickable(Control& control, const ViewContext& context, const Rect& r)
        : Base(r.x, r.y, r.w, r.h), View(control, context) {}
    Fl_Widget& widget() override { return *this; }

    int handle(int event) override {
        switch (event) {
            case FL_PUSH:
                if (Base::handle(event)) return 1;
                pressed_ = true;
                return 1;
            case FL_DRAG:
                if (pressed_) return 1;
                break;
            case FL_RELEASE:
                if (pressed_) {
                    pressed_ = false;
                    if (Fl::event_inside(this)) {
                        deliver([this] { runtime().user_click(control_); });
                    }
                    return 1;
                }
                break;
            default:
                break;
        }
        return Base::handle(event);
    }

  private:
    bool pressed_ = false;
};

}  // namespace forms::fltk
