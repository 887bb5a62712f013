// A control of a live window: its identity, its property values and the program's way to them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/schema.h"
#include "forms/values.h"

namespace forms {

class Runtime;
class Window;
class Form;
class Control;

// Told of every change of a stored value, right after it is made.
class StoreObserver {
  public:
    virtual ~StoreObserver() = default;
    virtual void stored(Control& control, Prop prop, const Value& previous) = 0;
    // The keyboard focus moved; either may be nullptr.
    virtual void focus_moved(Control* /*from*/, Control* /*to*/) {}
    // Program code sounded the beep; `handler`: the handler running then, or empty.
    virtual void beeped(std::string_view /*handler*/) {}
};

class Control {
  public:
    Control(Window& window, Kind kind, std::string name, Control* container, int index);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Kind kind() const { return kind_; }
    Control* container() const { return container_; }
    int index() const { return index_; }  // place in the definition order; the window is 0
    const std::vector<Control*>& children() const { return children_; }
    Window& window() const { return window_; }

    // Program code: every read and write goes through the runtime and is tested; a failure
    // raises the control's run-time error.
    Value get(Prop prop);
    void set(Prop prop, Value value);
    Single get_single(Prop prop);
    Integer get_integer(Prop prop);
    Boolean get_boolean(Prop prop);

    // The runtime and its backends: the stored value, without events, checks or tracing.
    const Value& value(Prop prop) const;
    void store(Prop prop, Value value);
    bool has(Prop prop) const { return values_.contains(prop); }

    // Typed views of stored values for backends; a kind without the property is a logic error.
    Single single(Prop prop) const { return std::get<Single>(value(prop)); }
    Integer integer(Prop prop) const { return std::get<Integer>(value(prop)); }
    bool boolean(Prop prop) const { return static_cast<bool>(std::get<Boolean>(value(prop))); }
    Colour colour(Prop prop) const { return std::get<Colour>(value(prop)); }
    const std::string& string(Prop prop) const { return std::get<std::string>(value(prop)); }
    const Font& font() const { return std::get<Font>(value(Prop::Font)); }

    void add_child(Control& child) { children_.push_back(&child); }

  private:
    Window& window_;
    Kind kind_;
    std::string name_;
    Control* container_;
    int index_;
    std::vector<Control*> children_;
    std::map<Prop, Value> values_;
};

// One window made from a form definition, with its controls; owned by the runtime.
class Window {
  public:
    Window(Runtime& runtime, std::string form_name);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Runtime& runtime() const { return runtime_; }
    const std::string& form_name() const { return form_name_; }
    Control& root() const { return *controls_.front(); }
    // All controls, the window first, in definition order.
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    Control* find(std::string_view name) const;
    Form* form() const { return form_; }

    Control& add(Kind kind, std::string name, Control* container);
    void attach(Form& form) { form_ = &form; }
    // The control with the keyboard focus, if any.
    Control* focused() const { return focused_; }
    void set_focused(Control* control);
    // One observer at a time; nullptr stops the observation.
    void observe(StoreObserver* observer) { observer_ = observer; }
    StoreObserver* observer() const { return observer_; }

  private:
    Runtime& runtime_;
    std::string form_name_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::map<std::string, Control*, std::less<>> by_name_;
    Form* form_ = nullptr;
    StoreObserver* observer_ = nullptr;
    Control* focused_ = nullptr;
};

// The controls that the Tab key visits, in TabIndex order across containers.
std::vector<Control*> tab_order(const Window& window);
// Whether the user reaches a control: it and every container around it enabled and visible.
bool accepts_input(const Control& control);
// The controls of a Group kind in one container that accept input, in TabIndex order.
std::vector<Control*> group_of(const Control& control);
// The Tab stop after `from` (before it, backwards), wrapping; the first (last) when `from` is
// nullptr; nullptr when there is none. A group is one stop, entered at its selected control or
// at its first.
Control* next_tab_stop(const Window& window, const Control* from, bool backwards);

}  // namespace forms
