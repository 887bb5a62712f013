// A picture box: a sunken client edge around a drawing area filled with its BackColor. Its
// controls are clipped to the drawing area. It takes the focus, shown as a dotted line just
// inside its border.
#pragma once

#include <FL/Fl_Group.H>

#include "views/clickable.h"

namespace forms::fltk {

class PictureBoxView : public Clickable<Fl_Group> {
  public:
    PictureBoxView(Control& control, const ViewContext& context, const Rect& r);
    void update(Prop prop) override;
    void draw() override;
    int handle(int event) override;
};

View* make_picture_box_view(Control& control, const ViewContext& context, const Rect& r);

}  // namespace forms::fltk
