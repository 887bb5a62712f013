#include "forms/control.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "forms/errors.h"
#include "forms/form.h"
#include "forms/kind.h"
#include "forms/runtime.h"

namespace forms {

Control::Control(Window& window, Kind kind, std::string name, Control* container, int index)
    : window_(window), kind_(kind), name_(std::move(name)), container_(container), index_(index) {
    for (const auto& info : properties_of(kind)) values_.emplace(info.prop, info.default_value);
}

Value Control::get(Prop prop) { return window_.runtime().get(*this, prop); }
void Control::set(Prop prop, Value value) { window_.runtime().set(*this, prop, std::move(value)); }

namespace {
template <class T>
T typed(Control& control, Prop prop, const Value& value) {
    if (const T* v = std::get_if<T>(&value)) return *v;
    throw RuntimeError(ErrorCode::ControlCallFailed,
                       control.name() + "." + std::string(prop_name(prop)) + " is not a " +
                           type_name(type_of(Value{T{}})));
}

// A fault of the runtime or a backend, never of program code: the runtime checks names first.
[[noreturn]] void no_such_property(Kind kind, Prop prop) {
    throw std::logic_error("a " + std::string(kind_name(kind)) + " has no property " +
                           std::string(prop_name(prop)));
}
}  // namespace

Single Control::get_single(Prop prop) { return typed<Single>(*this, prop, get(prop)); }
Integer Control::get_integer(Prop prop) { return typed<Integer>(*this, prop, get(prop)); }
Boolean Control::get_boolean(Prop prop) { return typed<Boolean>(*this, prop, get(prop)); }

const Value& Control::value(Prop prop) const {
    const auto found = values_.find(prop);
    if (found == values_.end()) no_such_property(kind_, prop);
    return found->second;
}

void Control::store(Prop prop, Value value) {
    const auto found = values_.find(prop);
    if (found == values_.end()) no_such_property(kind_, prop);
    StoreObserver* observer = window_.observer();
    if (observer == nullptr) {
        found->second = std::move(value);
        return;
    }
    Value previous = std::exchange(found->second, std::move(value));
    observer->stored(*this, prop, previous);
}

Window::Window(Runtime& runtime, std::string form_name)
    : runtime_(runtime), form_name_(std::move(form_name)) {}

Control* Window::find(std::string_view name) const {
    const auto found = by_name_.find(name);
    return found == by_name_.end() ? nullptr : found->second;
}

Control& Window::add(Kind kind, std::string name, Control* container) {
    const int index = static_cast<int>(controls_.size());
    auto control = std::make_unique<Control>(*this, kind, std::move(name), container, index);
    Control& added = *control;
    by_name_.emplace(added.name(), &added);
    controls_.push_back(std::move(control));
    if (container) container->add_child(added);
    return added;
}

bool accepts_input(const Control& control) {
    for (const Control* c = &control; c; c = c->container()) {
        if (c->has(Prop::Enabled) && !c->boolean(Prop::Enabled)) return false;
        if (c->has(Prop::Visible) && !c->boolean(Prop::Visible)) return false;
    }
    return true;
}

std::vector<Control*> tab_order(const Window& window) {
    std::vector<Control*> order;
    for (const auto& control : window.controls()) {
        if (can_take_focus(control->kind()) && control->has(Prop::TabIndex)) {
            order.push_back(control.get());
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Control* a, const Control* b) {
        return a->integer(Prop::TabIndex) < b->integer(Prop::TabIndex);
    });
    return order;
}

void Window::set_focused(Control* control) {
    if (control == focused_) return;
    Control* from = std::exchange(focused_, control);
    if (observer_ != nullptr) observer_->focus_moved(from, control);
}

namespace {
bool grouped(const Control& control) { return kind_of(control).focus() == Focus::Group; }
bool same_group(const Control& a, const Control& b) {
    return grouped(a) && a.kind() == b.kind() && a.container() == b.container();
}
}  // namespace

std::vector<Control*> group_of(const Control& control) {
    std::vector<Control*> group;
    for (Control* c : tab_order(control.window())) {
        if (same_group(*c, control) && accepts_input(*c)) group.push_back(c);
    }
    return group;
}

Control* next_tab_stop(const Window& window, const Control* from, bool backwards) {
    std::vector<Control*> stops;
    for (Control* c : tab_order(window)) {
        if (!accepts_input(*c)) continue;
        if (grouped(*c)) {
            const std::vector<Control*> group = group_of(*c);
            const auto chosen = std::find_if(group.begin(), group.end(), [](const Control* g) {
                return kind_of(*g).selected(*g);
            });
            if (c != (chosen != group.end() ? *chosen : group.front())) continue;
        }
        stops.push_back(c);
    }
    if (stops.empty()) return nullptr;
    if (from == nullptr || !from->has(Prop::TabIndex)) {
        return backwards ? stops.back() : stops.front();
    }
    const int at = from->integer(Prop::TabIndex);
    const auto other = [&](const Control* c) { return c != from && !same_group(*c, *from); };
    if (backwards) {
        for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
            if (other(*it) && (*it)->integer(Prop::TabIndex) < at) return *it;
        }
        for (auto it = stops.rbegin(); it != stops.rend(); ++it) {
            if (other(*it)) return *it;
        }
    } else {
        for (Control* c : stops) {
            if (other(c) && c->integer(Prop::TabIndex) > at) return c;
        }
        for (Control* c : stops) {
            if (other(c)) return c;
        }
    }
    return const_cast<Control*>(from);
}

Control& Form::control(std::string_view name) const {
    if (Control* found = window_->find(name)) return *found;
    throw RuntimeError(ErrorCode::ControlCallFailed,
                       window_->form_name() + " has no control named " + std::string(name));
}

void Form::beep() const { window_->runtime().beep(); }

Form& Form::default_form(std::string_view form_name) const {
    return window_->runtime().default_instance(form_name);
}

}  // namespace forms
