// One view per control kind on the page: each shows a control's stored values through the page's
// calls (page.h), reading what to show from the shared presentation. make_view is the one switch
// over kinds.
#pragma once

#include <memory>

#include "forms/control.h"
#include "forms/placement.h"

namespace forms::web {

class View {
  public:
    View(Control& control, int id) : control_(control), id_(id) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Shows the stored value of one property.
    virtual void update(Prop prop);
    // Shows every stored value: once, when the element is made. A view with a canvas draws it
    // once, after all of them, rather than again for each value that changes its look.
    void update_all();
    // Shows the runtime's value again where the browser changed its element first (a click).
    virtual void show_value() {}
    // The page's zoom changed the pixels of its canvas, if it has one.
    virtual void redraw() {}

    Control& control() const { return control_; }
    int id() const { return id_; }

  protected:
    void place() const;
    // True while update_all shows the values: nothing is drawn until the last one is in.
    bool building() const { return building_; }

    Control& control_;
    const int id_;

  private:
    bool building_ = false;
};

// A scroll bar's parts on the page, which has no border around them: what its elements show and
// what the pointer meets.
ScrollBarLayout scroll_bar_layout(const Control& bar);

// The view of the control's kind; a timer's shows nothing.
std::unique_ptr<View> make_view(Control& control, int id);

}  // namespace forms::web
