// One FLTK widget per control: each view builds its widget from the control's stored values,
// shows a changed value when told, and hands the user's actions to the runtime.
#pragma once

#include <FL/Fl_Widget.H>

#include <functional>
#include <optional>
#include <string>

#include "fonts.h"
#include "forms/control.h"
#include "forms/fltk/backend.h"
#include "forms/runtime.h"
#include "input_method.h"
#include "views/geometry.h"

namespace forms::fltk {

// What all views share.
struct ViewContext {
    std::string program_name;  // before what a view writes on stderr
    double twips_per_pixel = 15;
    FontTable* fonts = nullptr;
    InputMethod* input_method = nullptr;
    // Runs a user action or a tick on the runtime, unless the program is ending.
    std::function<void(const std::function<void()>&)> deliver;
    // The window has been painted for the first time.
    std::function<void()> painted;
};

class View {
  public:
    View(Control& control, const ViewContext& context) : control_(control), context_(context) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    virtual Fl_Widget& widget() = 0;
    // Shows the stored value of one property.
    virtual void update(Prop prop);
    // Shows every stored value: once, when the widget is built.
    void update_all();
    // Shown pressed while a key holds it down, where the kind shows a press.
    virtual void show_held(bool /*down*/) {}

    Control& control() const { return control_; }

  protected:
    Runtime& runtime() const { return control_.window().runtime(); }
    void deliver(const std::function<void()>& action) const { context_.deliver(action); }
    // Moves the widget to its stored place; repaints what it uncovered and where it went.
    void place();
    // Repaints the widget; one that does not paint all of its rectangle is repainted from its
    // container's background up.
    void repaint_area() const;
    // Colours the definition left at the kind's default show the toolkit's own.
    std::optional<Fl_Color> set_colour(Prop prop) const;
    FlFont font() const;

    Control& control_;
    const ViewContext& context_;
    // Whether the widget paints every pixel of its rectangle.
    bool opaque_ = true;
    // How the container is told to repaint this control's area.
    uchar area_damage_ = FL_DAMAGE_ALL;
};

// A view for each kind of control that shows on the window; none for a timer.
View* make_view(Control& control, const ViewContext& context);

}  // namespace forms::fltk
