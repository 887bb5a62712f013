#include "input_method.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include "fltk_internals.h"

namespace forms::fltk {

namespace {

// Sets an environment variable until the end of the scope, then puts back what was there.
class EnvironmentOverride {
  public:
    EnvironmentOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~EnvironmentOverride() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// The input style that every input method offers: the method shows whatever it composes in a
// window of its own, so that nothing depends on FLTK placing it.
constexpr XIMStyle kStyle = XIMPreeditNothing | XIMStatusNothing;

bool offers_style(XIM method) {
    XIMStyles* styles = nullptr;
    if (XGetIMValues(method, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
        return false;
    }
    bool found = false;
    for (int i = 0; i < styles->count_styles; ++i) {
        if (styles->supported_styles[i] == kStyle) found = true;
    }
    XFree(styles);
    return found;
}

}  // namespace

InputMethod::InputMethod(Display* display) {
    // The user's locale, from the environment, as FLTK sets it when it opens a display itself.
    const char* user = std::setlocale(LC_CTYPE, "");
    const std::string locale = user != nullptr ? user : "C";
    std::setlocale(LC_CTYPE, "C");
    XSetLocaleModifiers("");
    {
        // Not even the small locale's compose table: until text is typed no key composes.
        const EnvironmentOverride no_compose_table("XCOMPOSEFILE", "/dev/null");
        fl_open_display(display);
    }
    std::setlocale(LC_CTYPE, locale.c_str());
}

InputMethod::~InputMethod() {
    if (full()) {
        XDestroyIC(internals::input_context());
        internals::set_input_context(nullptr);
    }
    if (method_ != nullptr) XCloseIM(method_);
}

bool InputMethod::full() const {
    // Told by the method it came from: FLTK may have put a context of its own where ours was.
    XIC current = internals::input_context();
    return method_ != nullptr && current != nullptr && XIMOfIC(current) == method_;
}

bool InputMethod::use_full(::Window window) {
    if (full() && window_ == window) return true;
    if (failed_ || fl_display == nullptr || window == 0) return false;
    if (method_ == nullptr) {
        // In the user's locale now; XMODIFIERS names their input method server, if any.
        XSetLocaleModifiers("");
        method_ = XOpenIM(fl_display, nullptr, nullptr, nullptr);
        if (method_ != nullptr && !offers_style(method_)) {
            XCloseIM(method_);
            method_ = nullptr;
        }
        if (method_ == nullptr) {
            failed_ = true;
            return false;
        }
    }
    return install(window);
}

void InputMethod::focused(::Window window) {
    if (method_ != nullptr && !full()) install(window);
}

bool InputMethod::install(::Window window) {
    XIC context = XCreateIC(method_, XNInputStyle, kStyle, XNClientWindow, window, XNFocusWindow,
                            window, nullptr);
    if (context == nullptr) return false;
    // The context FLTK reads keys through now, its own or an earlier one of ours, goes: two
    // would both take the keys of a compose sequence.
    if (XIC current = internals::input_context(); current != nullptr) XDestroyIC(current);
    internals::set_input_context(context);
    window_ = window;
    XSetICFocus(context);
    return true;
}

}  // namespace forms::fltk
