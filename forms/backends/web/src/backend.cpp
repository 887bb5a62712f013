// The forms runtime's backend in a web page: each control is a DOM element that the page's side
// (js/) keeps, the user's actions come back through the exported calls at the end of this
// file, and the browser's own event loop runs the program.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "accessible_page.h"
#include "events_log.h"
#include "forms/runtime.h"
#include "forms/web/start.h"
#include "page.h"
#include "views.h"

namespace forms::web {

namespace {

// CSS pixels: the page's zoom scales them, as a display's DPI scales the desktop's.
constexpr double kTwipsPerPixel = 15;

class WebBackend final : public Backend {
  public:
    double twips_per_pixel() const override { return kTwipsPerPixel; }

    void window_created(Window& window) override {
        for (const auto& control : window.controls()) {
            const int id = static_cast<int>(controls_.size());
            controls_.push_back(control.get());
            ids_[control.get()] = id;
            const int parent = control->container() ? ids_.at(control->container()) : -1;
            const bool option = control->kind() == Kind::OptionButton;
            page::create(id, control->name(), std::string(kind_name(control->kind())).c_str(),
                         parent, option ? parent : -1);
            views_.push_back(make_view(*control, id));
            views_.back()->update_all();
        }
    }

    void show(Window& window) override {
        shown_ = &window;
        page::show(id_of(window.root()));
        // The runtime put the focus on the first Tab stop before the window could take it.
        if (Control* focused = window.focused()) page::focus(id_of(*focused));
    }

    // What screen readers are told is made once the window's first frame is on the screen, in
    // the same task that gives it the focus: the first frame waits for none of it.
    void painted() {
        if (shown_ != nullptr && !accessible_) {
            accessible_.emplace(*shown_, [this](const Control& c) { return id_of(c); });
        }
    }

    void focus_changed(Control& control) override { page::focus(id_of(control)); }
    void held_down(Control& control, bool down) override { page::held(id_of(control), down); }

    void property_changed(Control& control, Prop prop) override {
        if (View* view = view_of(control)) view->update(prop);
    }

    void start_timer(Control& timer, long interval) override {
        if (!ended_) page::timer(id_of(timer), interval);
    }

    void stop_timer(Control& timer) override { page::timer(id_of(timer), 0); }

    void beep() override { page::beep(); }

    // The event log's clock: the page's, from the backend's start.
    long long milliseconds() const override {
        return static_cast<long long>(emscripten_get_now() - began_);
    }

    void report(const Report& report) override {
        reported_ = true;
        page::report(report.title, report.message);
    }

    // The browser runs the loop; start() returns once the window shows.
    int run_event_loop() override { return 0; }

    void end(int) override {
        ended_ = true;
        page::end(!reported_);
    }

    bool ended() const { return ended_; }

    // The page's zoom changed: the canvases are drawn again at the new pixel size.
    void redraw() {
        for (const auto& view : views_) view->redraw();
    }

    Control* control(int id) const {
        return id >= 0 && id < static_cast<int>(controls_.size()) ? controls_[id] : nullptr;
    }
    int id_of(const Control& control) const { return ids_.at(&control); }

    // Shows the runtime's value again where the browser changed its element first.
    void show_value(const Control& control) {
        if (View* view = view_of(control)) view->show_value();
    }

  private:
    View* view_of(const Control& control) const {
        const auto found = ids_.find(&control);
        if (found == ids_.end() || found->second >= static_cast<int>(views_.size())) return nullptr;
        return views_[found->second].get();
    }

    std::vector<Control*> controls_;
    std::vector<std::unique_ptr<View>> views_;  // by control number
    std::unordered_map<const Control*, int> ids_;
    Window* shown_ = nullptr;
    std::optional<AccessiblePage> accessible_;  // what screen readers are told, once painted
    double began_ = emscripten_get_now();
    bool reported_ = false;
    bool ended_ = false;
};

WebBackend* backend = nullptr;
std::string program_name;  // from the project description, for the lines on the console

// Each call from the page runs one user action or tick; an exception that escapes the runtime
// is a fault of ours, reported instead of unwinding into the browser.
template <class Action>
void deliver(int id, Action action) {
    if (backend == nullptr || backend->ended()) return;
    Control* control = backend->control(id);
    if (control == nullptr) return;
    try {
        action(*control, control->window().runtime());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: internal error: %s\n", program_name.c_str(), error.what());
    }
}

}  // namespace

void start(ProjectDescription description) { start(std::move(description), {}); }

void start(ProjectDescription description, const std::function<void(Runtime&)>& prepare) {
    // Both live for the page's life: the program runs on after this returns.
    static WebBackend web_backend;
    static std::optional<Runtime> runtime;
    backend = &web_backend;
    program_name = description.title;
    runtime.emplace(std::move(description), web_backend);
    if (prepare) {
        try {
            prepare(*runtime);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", program_name.c_str(), error.what());
        }
    }
    runtime->start();
    events_ready(*runtime);
}

}  // namespace forms::web

using forms::Control;
using forms::Runtime;
using forms::web::backend;
using forms::web::deliver;

namespace {

// The keys the runtime answers, by the browser's name of them (KeyboardEvent.key).
std::optional<forms::Key> key_named(const char* name) {
    using forms::Key;
    static constexpr std::pair<std::string_view, Key> keys[] = {
        {"Tab", Key::Tab},        {"Enter", Key::Enter},      {" ", Key::Space},
        {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right}, {"ArrowUp", Key::Up},
        {"ArrowDown", Key::Down}, {"PageUp", Key::PageUp},    {"PageDown", Key::PageDown},
        {"Home", Key::Home},      {"End", Key::End},
    };
    const std::string_view asked = name != nullptr ? name : "";
    const auto* found = std::find_if(std::begin(keys), std::end(keys),
                                     [&](const auto& key) { return key.first == asked; });
    if (found == std::end(keys)) return std::nullopt;
    return found->second;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void forms_click(int id) {
    deliver(id, [](Control& control, Runtime& runtime) {
        runtime.user_click(control);
        // The browser has already toggled its element; the runtime's value is what shows.
        backend->show_value(control);
    });
}

EMSCRIPTEN_KEEPALIVE void forms_scroll(int id, int action) {
    if (action < 0 || action > 3) return;
    deliver(id, [action](Control& control, Runtime& runtime) {
        runtime.user_scroll(control, static_cast<forms::ScrollAction>(action));
    });
}

// The pointer on a scroll bar, `x` in the bar's own pixels: the runtime's layout (placement.h)
// says which part it meets. A press on the thumb takes it (-1), and the drag keeps the thumb
// where the pointer took it; a press elsewhere gives the step (a ScrollAction) that the page
// repeats while forms_scroll_action_at says the pointer is still on that part. A touch takes the
// thumb from up to half its width beside it, at most 8 pixels.
namespace {
std::optional<int> thumb_grab;  // where in the thumb the pointer took it; one drag at a time

int pixel(double x) { return static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6))); }

int action_at(const forms::ScrollBarLayout& layout, int x, int slack) {
    using Part = forms::ScrollBarLayout::Part;
    using forms::ScrollAction;
    switch (layout.part_at(x, slack)) {
        case Part::LineLeft:
            return static_cast<int>(ScrollAction::LineLeft);
        case Part::PageLeft:
            return static_cast<int>(ScrollAction::PageLeft);
        case Part::Thumb:
            return -1;
        case Part::PageRight:
            return static_cast<int>(ScrollAction::PageRight);
        case Part::LineRight:
            return static_cast<int>(ScrollAction::LineRight);
    }
    return -1;
}
}  // namespace

EMSCRIPTEN_KEEPALIVE int forms_scroll_press(int id, double x, double touch_width) {
    int action = -2;
    deliver(id, [&](Control& bar, Runtime&) {
        if (bar.kind() != forms::Kind::HScrollBar) return;
        const int slack = std::min(8, pixel(std::max(0.0, touch_width) / 2));
        const forms::ScrollBarLayout layout = forms::web::scroll_bar_layout(bar);
        action = action_at(layout, pixel(x), slack);
        if (action == -1) thumb_grab = pixel(x) - layout.thumb_x;
    });
    return action;
}

EMSCRIPTEN_KEEPALIVE int forms_scroll_action_at(int id, double x) {
    int action = -2;
    deliver(id, [&](Control& bar, Runtime&) {
        if (bar.kind() == forms::Kind::HScrollBar) {
            action = action_at(forms::web::scroll_bar_layout(bar), pixel(x), 0);
        }
    });
    return action;
}

EMSCRIPTEN_KEEPALIVE void forms_scroll_drag(int id, double x) {
    deliver(id, [x](Control& bar, Runtime& runtime) {
        if (!thumb_grab || bar.kind() != forms::Kind::HScrollBar) return;
        const int value = forms::web::scroll_bar_layout(bar).value_at(pixel(x) - *thumb_grab);
        runtime.user_drag(bar, static_cast<forms::Integer>(std::clamp(value, -32768, 32767)));
    });
}

// A page of the wheel is a page of the bar: `pages` to the right, or to the left if negative.
EMSCRIPTEN_KEEPALIVE void forms_scroll_pages(int id, int pages) {
    deliver(id, [pages](Control& control, Runtime& runtime) {
        const auto action =
            pages < 0 ? forms::ScrollAction::PageLeft : forms::ScrollAction::PageRight;
        for (int i = 0; i < std::min(std::abs(pages), 100); ++i)
            runtime.user_scroll(control, action);
    });
}

EMSCRIPTEN_KEEPALIVE void forms_release(int id) {
    thumb_grab.reset();
    deliver(id, [](Control& control, Runtime& runtime) { runtime.user_release(control); });
}

EMSCRIPTEN_KEEPALIVE void forms_type(int id, const char* text) {
    deliver(id, [text](Control& control, Runtime& runtime) {
        runtime.user_type(control, text);
        // The text area has already taken the text; a text the box refuses (past what it
        // holds) goes back to what the runtime keeps.
        if (control.string(forms::Prop::Text) != text) {
            forms::web::page::text(backend->id_of(control), control.string(forms::Prop::Text));
        }
    });
}

// The page refused what the user typed or pasted into the text box before it went in (past its
// capacity): the refusal's beep.
EMSCRIPTEN_KEEPALIVE void forms_refuse(int id) {
    deliver(id, [](Control&, Runtime& runtime) { runtime.beep(); });
}

EMSCRIPTEN_KEEPALIVE void forms_tick(int id) {
    deliver(id, [](Control& control, Runtime& runtime) { runtime.timer_tick(control); });
}

EMSCRIPTEN_KEEPALIVE void forms_close(int id) {
    deliver(id, [](Control& control, Runtime& runtime) { runtime.user_close(control.window()); });
}

// A key pressed on the window (`repeat`: a held key's repeat) and let go; 1 when the runtime
// answered it, so that the browser does nothing more with it. Keys the runtime has no rules for
// are the browser's.
EMSCRIPTEN_KEEPALIVE int forms_key(int window, const char* name, int shift, int repeat) {
    const auto key = key_named(name);
    if (!key) return 0;
    bool answered = false;
    deliver(window, [&](Control& root, Runtime& runtime) {
        answered = runtime.user_key(root.window(), *key, shift != 0, repeat != 0);
    });
    return answered ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int forms_key_up(int window, const char* name) {
    const auto key = key_named(name);
    if (!key) return 0;
    bool answered = false;
    deliver(window, [&](Control& root, Runtime& runtime) {
        answered = runtime.user_key_up(root.window(), *key);
    });
    return answered ? 1 : 0;
}

// The keyboard left the window for the page around it or another window.
EMSCRIPTEN_KEEPALIVE void forms_blur(int window) {
    deliver(window, [](Control& root, Runtime& runtime) { runtime.user_blur(root.window()); });
}

EMSCRIPTEN_KEEPALIVE void forms_wheel(int id, int notches) {
    deliver(id, [notches](Control& control, Runtime& runtime) {
        runtime.user_wheel(control, notches);
    });
}

// The user gave a control the focus (a click, or the browser's own focusing).
EMSCRIPTEN_KEEPALIVE void forms_focus(int id) {
    deliver(id, [](Control& control, Runtime& runtime) { runtime.user_focus(control); });
}

// The focus comes back to the window (Tab from the page around it): to its focused control.
EMSCRIPTEN_KEEPALIVE void forms_refocus(int window) {
    deliver(window, [](Control& root, Runtime&) {
        if (Control* focused = root.window().focused()) backend->focus_changed(*focused);
    });
}

EMSCRIPTEN_KEEPALIVE void forms_redraw() {
    if (backend != nullptr && !backend->ended()) backend->redraw();
}

EMSCRIPTEN_KEEPALIVE void forms_painted() {
    if (backend != nullptr) backend->painted();
}

// For tests of the page: a control's stored value as the runtime's messages write it, in a
// string the caller frees; empty when the control or property does not exist.
EMSCRIPTEN_KEEPALIVE char* forms_describe(int id, const char* property) {
    std::string text;
    const auto prop = forms::prop_from_name(property);
    Control* control = backend != nullptr ? backend->control(id) : nullptr;
    if (control != nullptr && prop && control->has(*prop)) {
        text = forms::describe(control->value(*prop));
    }
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // extern "C"
