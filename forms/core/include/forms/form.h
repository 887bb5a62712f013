// The base of the program's form classes: a form reaches its window, its controls by name, the
// default instances of forms and the runtime's services.
#pragma once

#include <string_view>
#include <utility>

#include "forms/control.h"

namespace forms {

class Form {
  public:
    Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    Window& window() const { return *window_; }
    // The window's own properties (BackColor, Caption, ...).
    Control& self() const { return window_->root(); }
    Value get(Prop prop) const { return self().get(prop); }
    void set(Prop prop, Value value) const { self().set(prop, std::move(value)); }

  protected:
    // A control of this form by name; an unknown name is a failed control call.
    Control& control(std::string_view name) const;
    // The system beep.
    void beep() const;
    // The program-wide instance of the named form, created first when there is none.
    template <class F>
    F& default_instance(std::string_view form_name) const {
        return static_cast<F&>(default_form(form_name));
    }

  private:
    friend class Runtime;
    Form& default_form(std::string_view form_name) const;
    Window* window_ = nullptr;
};

}  // namespace forms
