// The window itself: its surface takes the form's BackColor.
#pragma once

#include <FL/Fl_Double_Window.H>

#include "views/view.h"

namespace forms::fltk {

class FormView : public Fl_Double_Window, public View {
  public:
    FormView(Control& form, const ViewContext& context, const char* window_class);
    Fl_Widget& widget() override { return *this; }
    void update(Prop prop) override;
    void flush() override;
    void draw() override;

  private:
    bool painted_ = false;
    static void close_requested(Fl_Widget* widget, void*);
};

}  // namespace forms::fltk
