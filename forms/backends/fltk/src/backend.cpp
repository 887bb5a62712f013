#include "forms/fltk/backend.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "accessibility.h"
#include "events_window.h"
#include "fonts.h"
#include "forms/icon/icon.h"
#include "forms/runtime.h"
#include "idle_work.h"
#include "input_method.h"
#include "report_dialog.h"
#include "units.h"
#include "views/form_view.h"
#include "views/view.h"

namespace forms::fltk {

namespace {

double screen_twips_per_pixel() {
    float horizontal = 0, vertical = 0;
    Fl::screen_dpi(horizontal, vertical);
    return twips_per_pixel_for_dpi((horizontal + vertical) / 2);
}

// The program's name, for the lines the X error handlers write.
std::string& program_name() {
    static std::string name;
    return name;
}

// A request the server refused (a window that another client has just destroyed, say) is told
// and the program goes on, as FLTK does with the display it opens itself; Xlib's own handler
// would end the program.
int report_x_error(Display* display, XErrorEvent* error) {
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: the X server refused request %d: %s (resource 0x%lx)\n",
                 program_name().c_str(), error->request_code, text, error->resourceid);
    return 0;
}

[[noreturn]] int report_lost_display(Display*) {
    std::fprintf(stderr, "%s: lost the connection to the display\n", program_name().c_str());
    std::exit(1);
}

// FLTK's own messages (a font configuration that finds no fonts, say) carry the program's name
// as ours do; a fatal one ends the program with 1, as FLTK's would.
__attribute__((format(printf, 1, 0))) void say_fltk_message(const char* format, va_list args) {
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    std::fprintf(stderr, "%s: %s\n", program_name().c_str(), message.c_str());
}

__attribute__((format(printf, 1, 2))) void say_fltk_warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    say_fltk_message(format, args);
    va_end(args);
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void say_fltk_fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    say_fltk_message(format, args);
    va_end(args);
    std::exit(1);
}

constexpr double kDefaultDisplayTimeout = 10;  // seconds

// How long the X server may take to answer the connection, in seconds: the program's setting,
// else FORMS_DISPLAY_TIMEOUT; a wrong one is named in the message.
double display_timeout(const std::optional<NamedSetting>& given) {
    NamedSetting setting{"FORMS_DISPLAY_TIMEOUT", ""};
    if (given && !given->text.empty()) {
        setting = *given;
    } else if (const char* text = std::getenv(setting.name.c_str())) {
        setting.text = text;
    }
    if (setting.text.empty()) return kDefaultDisplayTimeout;
    const char* text = setting.text.c_str();
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0 || seconds > 86400) {
        throw std::runtime_error(setting.name +
                                 " must be a number of seconds above 0 and at most 86400, not '" +
                                 setting.text + "'");
    }
    return seconds;
}

// XOpenDisplay waits without end for a server that accepts the connection and never answers
// (a stopped one), so it runs on a thread of its own while this one waits at most `seconds`.
// Given up, the thread is left blocked: the program ends at once.
Display* open_display(const std::string& name, double seconds) {
    struct Attempt {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        Display* display = nullptr;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, name] {
        Display* display = XOpenDisplay(name.c_str());
        const std::lock_guard lock(attempt->mutex);
        attempt->display = display;
        attempt->done = true;
        attempt->finished.notify_all();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->finished.wait_for(lock, std::chrono::duration<double>(seconds),
                                    [&] { return attempt->done; })) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", seconds);
        throw std::runtime_error("cannot open display " + name +
                                 ": the server did not answer within " + limit + " s");
    }
    if (attempt->display == nullptr) throw std::runtime_error("cannot open display " + name);
    return attempt->display;
}

}  // namespace

struct FltkBackend::Impl {
    Impl(std::string window_class_name, Display* display)
        : input_method(display),
          twips_per_pixel(screen_twips_per_pixel()),
          fonts(twips_per_pixel),
          window_class(std::move(window_class_name)) {
        context.program_name = window_class;
        context.twips_per_pixel = twips_per_pixel;
        context.fonts = &fonts;
        context.input_method = &input_method;
        context.deliver = [this](const std::function<void()>& action) { deliver(action); };
        // Assistive technology is looked for once the user sees the window, never before; what
        // start-up left undone follows.
        context.painted = [this] {
            if (accessibility) Fl::add_timeout(0, start_accessibility, accessibility.get());
            // Only now has the window manager placed the window that the log goes beside.
            if (events) Fl::add_timeout(0, place_events, this);
            idle_work.start();
        };
        instance = this;
        Fl::event_dispatch(dispatch);
    }

    ~Impl() {
        if (accessibility) Fl::remove_timeout(start_accessibility, accessibility.get());
        accessibility.reset();
        stop_timers();
        Fl::event_dispatch(nullptr);
        instance = nullptr;
    }

    struct TimerSlot {
        Impl* impl = nullptr;
        Control* timer = nullptr;
        double seconds = 0;
    };

    // User actions and ticks reach the runtime only while the program runs; an exception that
    // escapes the runtime is a fault of ours and must not unwind through FLTK.
    void deliver(const std::function<void()>& action) {
        if (!input_closed) run(action);
    }

    // Also while a report is up: the screen reader's own work, and its OK.
    void run(const std::function<void()>& action) {
        try {
            action();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: internal error: %s\n", window_class.c_str(), error.what());
            std::exit(70);
        }
    }

    void add_view(Control& control, View& view) {
        views[&control] = &view;
        controls_by_widget[&view.widget()] = &control;
    }

    View* view_of(const Control& control) const {
        const auto found = views.find(&control);
        return found == views.end() ? nullptr : found->second;
    }

    FormView* form_of(const Fl_Window* window) const {
        for (const auto& form : forms) {
            if (form.get() == window) return form.get();
        }
        return nullptr;
    }

    FormView* form_of(const Window& window) const {
        View* view = view_of(window.root());
        return view != nullptr ? static_cast<FormView*>(&view->widget()) : nullptr;
    }

    Control* control_of(const Fl_Widget* widget) const {
        for (; widget != nullptr; widget = widget->parent()) {
            const auto found = controls_by_widget.find(widget);
            if (found != controls_by_widget.end()) return found->second;
        }
        return nullptr;
    }

    // The keys the runtime answers, from FLTK's key codes; nothing for any other key.
    static std::optional<Key> key_of(int code) {
        switch (code) {
            case FL_Tab:
            case 0xfe20:  // ISO_Left_Tab: Shift+Tab
                return Key::Tab;
            case FL_Enter:
            case FL_KP_Enter:
                return Key::Enter;
            case ' ':
                return Key::Space;
            case FL_Left:
                return Key::Left;
            case FL_Right:
                return Key::Right;
            case FL_Up:
                return Key::Up;
            case FL_Down:
                return Key::Down;
            case FL_Page_Up:
                return Key::PageUp;
            case FL_Page_Down:
                return Key::PageDown;
            case FL_Home:
                return Key::Home;
            case FL_End:
                return Key::End;
            default:
                return std::nullopt;
        }
    }

    // A click gave a widget the focus: the runtime's focus follows.
    void follow_focus(Window& window) {
        Control* control = control_of(Fl::focus());
        if (control != nullptr && control != window.focused()) {
            deliver([&] { window.runtime().user_focus(*control); });
        }
    }

    void show_focus(const Control& control) {
        if (View* view = view_of(control)) view->widget().take_focus();
    }

    static void place_events(void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->events && !impl->forms.empty()) impl->events->place_beside(*impl->forms.front());
    }

    void make_accessibility(FormView& form) {
        accessibility = std::make_unique<Accessibility>(
            form,
            [this](const Control& control) -> Fl_Widget* {
                View* view = view_of(control);
                return view != nullptr ? &view->widget() : nullptr;
            },
            [this](const Fl_Widget* widget) { return control_of(widget); }, context.deliver,
            [this](const std::function<void()>& action) { run(action); }, window_class);
        if (events) {
            accessibility->show_events(events.get());
            events->on_change([this] { accessibility->events_changed(); });
        }
    }

    static void start_accessibility(void* accessibility) {
        static_cast<Accessibility*>(accessibility)->start();
    }

    // Keys go to the runtime first, which answers them by its rules; FLTK's own navigation
    // would move the focus in each group's child order, not the window's Tab order.
    static int dispatch(int event, Fl_Window* window) {
        if (event == FL_FOCUS && window != nullptr && instance != nullptr && window->shown()) {
            instance->input_method.focused(fl_xid(window));
        }
        FormView* form = instance != nullptr ? instance->form_of(window) : nullptr;
        if (form == nullptr) {
            // The report's keys are heard too, so that a screen reader can read it again.
            if ((event == FL_KEYBOARD || event == FL_KEYUP) && instance != nullptr &&
                window != nullptr && window == instance->report_dialog && instance->accessibility &&
                instance->accessibility->key(event)) {
                return 1;
            }
            return Fl::handle_(event, window);
        }
        Window& runtime_window = form->control().window();
        // A screen reader hears each key first and may keep it (its own commands).
        if ((event == FL_KEYBOARD || event == FL_KEYUP) && instance->accessibility &&
            instance->accessibility->key(event)) {
            return 1;
        }
        if (event == FL_UNFOCUS) {
            // The keys held now are let go in another window.
            instance->keys_down.clear();
            instance->deliver([&] { runtime_window.runtime().user_blur(runtime_window); });
        }
        if (event == FL_KEYBOARD && !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META))) {
            if (const auto key = key_of(Fl::event_key())) {
                instance->follow_focus(runtime_window);
                const bool shift = (Fl::event_state() & FL_SHIFT) != 0;
                // FLTK does not say which presses are a held key's repeats: a key seen down and
                // not yet let go is one.
                const bool repeat = !instance->keys_down.insert(Fl::event_key()).second;
                bool answered = false;
                instance->deliver([&] {
                    answered =
                        runtime_window.runtime().user_key(runtime_window, *key, shift, repeat);
                });
                if (answered) {
                    if (instance->accessibility) instance->accessibility->after_event();
                    return 1;
                }
            }
        }
        if (event == FL_KEYUP) {
            const int code = Fl::event_key();
            // Without detectable auto-repeat the server lets a held key go before each repeat;
            // a key that the keyboard still holds down has not been let go.
            if (instance->keys_down.count(code) != 0 && Fl::get_key(code)) return 1;
            instance->keys_down.erase(code);
            if (const auto key = key_of(code)) {
                bool answered = false;
                instance->deliver(
                    [&] { answered = runtime_window.runtime().user_key_up(runtime_window, *key); });
                if (answered) {
                    if (instance->accessibility) instance->accessibility->after_event();
                    return 1;
                }
            }
        }
        const int handled = Fl::handle_(event, window);
        if (instance != nullptr) {
            instance->follow_focus(runtime_window);
            if (instance->accessibility) instance->accessibility->after_event();
        }
        return handled;
    }

    void start_timer(Control& timer, long interval) {
        auto& slot = timers[&timer];
        if (!slot) slot = std::make_unique<TimerSlot>(TimerSlot{this, &timer});
        Fl::remove_timeout(tick, slot.get());
        if (input_closed) return;
        slot->seconds = static_cast<double>(interval) / 1000.0;
        Fl::add_timeout(slot->seconds, tick, slot.get());
    }

    void stop_timer(const Control& timer) {
        const auto found = timers.find(&timer);
        if (found != timers.end()) Fl::remove_timeout(tick, found->second.get());
    }

    static void tick(void* data) {
        auto* slot = static_cast<TimerSlot*>(data);
        // Rescheduled from the time it fell due, not from now, so the ticks do not drift.
        Fl::repeat_timeout(slot->seconds, tick, data);
        slot->impl->deliver([slot] { slot->timer->window().runtime().timer_tick(*slot->timer); });
    }

    void stop_timers() {
        for (auto& [timer, slot] : timers) Fl::remove_timeout(tick, slot.get());
    }

    static inline Impl* instance = nullptr;

    InputMethod input_method;  // first: it hands FLTK the display
    IdleWork idle_work;        // its steps may use what is declared above
    double twips_per_pixel;
    FontTable fonts;
    ViewContext context;
    std::string window_class;
    // The program's icon in the sizes a window manager shows, kept while the windows exist.
    forms::icon::Icon icon;
    std::vector<std::unique_ptr<Fl_RGB_Image>> icon_images;
    std::vector<std::unique_ptr<FormView>> forms;
    std::unordered_map<const Control*, View*> views;
    std::unordered_map<const Fl_Widget*, Control*> controls_by_widget;
    std::map<const Control*, std::unique_ptr<TimerSlot>> timers;
    std::unique_ptr<Accessibility> accessibility;  // for the start-up window
    std::unique_ptr<EventsWindow> events;          // with --events
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    ReportDialog* report_dialog = nullptr;  // while a report shows
    bool input_closed = false;              // the program is ending: no more actions or ticks
    std::set<int> keys_down;                // FLTK's codes of the keys pressed and not let go
    bool ended = false;
    int status = 0;
};

FltkBackend::FltkBackend(std::string window_class,
                         const std::optional<NamedSetting>& display_timeout_setting) {
    Fl::scheme("gtk+");
    // Opened here rather than by FLTK, which ends the process with a message that names no
    // display when DISPLAY is unset.
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw std::runtime_error("cannot open a display: DISPLAY is not set");
    }
    Display* display = open_display(name, display_timeout(display_timeout_setting));
    draw_text_for_visual(display);
    program_name() = window_class;
    Fl::warning = say_fltk_warning;
    Fl::error = say_fltk_warning;
    Fl::fatal = say_fltk_fatal;
    XSetErrorHandler(report_x_error);
    XSetIOErrorHandler(report_lost_display);
    impl_ = std::make_unique<Impl>(std::move(window_class), display);
}

FltkBackend::~FltkBackend() = default;

double FltkBackend::twips_per_pixel() const { return impl_->twips_per_pixel; }

std::vector<std::string> FltkBackend::fonts_in_use() const { return impl_->fonts.describe(); }

void FltkBackend::window_created(Window& window) {
    std::vector<Font> fonts;
    for (const auto& control : window.controls()) {
        if (control->has(Prop::Font)) fonts.push_back(control->font());
    }
    impl_->fonts.prepare(fonts);
    Fl_Group::current(nullptr);
    auto form =
        std::make_unique<FormView>(window.root(), impl_->context, impl_->window_class.c_str());
    impl_->add_view(window.root(), *form);
    std::vector<View*> built;
    for (const auto& control : window.controls()) {
        if (control.get() == &window.root()) continue;
        if (control->kind() == Kind::Timer) continue;  // only a clock: start_timer()
        View* view = make_view(*control, impl_->context);
        if (view == nullptr) continue;
        View* container =
            control->container() != nullptr ? impl_->view_of(*control->container()) : nullptr;
        Fl_Group* parent = container != nullptr ? container->widget().as_group() : nullptr;
        (parent != nullptr ? parent : form.get())->add(view->widget());
        impl_->add_view(*control, *view);
        built.push_back(view);
    }
    form->update_all();
    for (View* view : built) view->update_all();
    impl_->forms.push_back(std::move(form));
}

void FltkBackend::show(Window& window) {
    FormView* form = impl_->form_of(window);
    if (form == nullptr) return;
    // The window manager takes the icons from the window before it is mapped.
    if (!impl_->icon_images.empty()) {
        std::vector<const Fl_RGB_Image*> images;
        for (const auto& image : impl_->icon_images) images.push_back(image.get());
        form->icons(images.data(), static_cast<int>(images.size()));
    }
    if (!impl_->accessibility) impl_->make_accessibility(*form);
    // The log's window first, so that the program's own window opens in front, with the
    // keyboard, as it does without it.
    if (impl_->events && impl_->forms.front().get() == form) impl_->events->show(*form);
    Impl* impl = impl_.get();
    form->show();
    if (const Control* focused = window.focused()) impl_->show_focus(*focused);
    // The user's input method (reading the locale's compose table is most of its cost) is
    // opened once the window shows, so that the first touch of the text box does not wait.
    impl_->idle_work.add([impl, form] {
        if (form->shown()) impl->input_method.use_full(fl_xid(form));
    });
}

EventObserver& FltkBackend::events_window() {
    if (!impl_->events) {
        // The program's fixed-pitch face, so that the log's indentation lines up.
        const FlFont font = impl_->fonts.get(Font{.face = "Courier New", .size = 90000});
        impl_->events =
            std::make_unique<EventsWindow>(impl_->window_class.c_str(), font.face, font.size);
    }
    return *impl_->events;
}

void FltkBackend::focus_changed(Control& control) { impl_->show_focus(control); }

void FltkBackend::held_down(Control& control, bool down) {
    if (View* view = impl_->view_of(control)) view->show_held(down);
}

void FltkBackend::set_icon(std::span<const std::uint8_t> bytes) {
    impl_->icon_images.clear();
    if (bytes.empty()) return;
    try {
        impl_->icon = forms::icon::read(bytes);
    } catch (const forms::icon::Error& error) {
        // A window without its icon still works; say why it has none.
        std::fprintf(stderr, "%s: the program's icon cannot be read: %s\n",
                     impl_->window_class.c_str(), error.what());
        return;
    }
    // A pixel is its red, green, blue and alpha bytes: what Fl_RGB_Image reads at depth 4.
    static_assert(sizeof(forms::icon::Pixel) == 4);
    for (const int size : {32, 16}) {
        if (const auto* image = forms::icon::find(impl_->icon, size, size)) {
            impl_->icon_images.push_back(
                std::make_unique<Fl_RGB_Image>(reinterpret_cast<const uchar*>(image->pixels.data()),
                                               image->width, image->height, 4));
        }
    }
}

void FltkBackend::property_changed(Control& control, Prop prop) {
    if (View* view = impl_->view_of(control)) view->update(prop);
}

void FltkBackend::start_timer(Control& timer, long interval) {
    impl_->start_timer(timer, interval);
}

void FltkBackend::stop_timer(Control& timer) { impl_->stop_timer(timer); }

void FltkBackend::beep() { fl_beep(FL_BEEP_DEFAULT); }

long long FltkBackend::milliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 impl_->began)
        .count();
}

void FltkBackend::report(const Report& report) {
    // Nothing more may happen in the program while the user reads why it ends.
    impl_->input_closed = true;
    impl_->stop_timers();
    ReportDialog dialog(report.title, report.message);
    // An error during the load comes before the window has shown: the report is published alone.
    if (!impl_->accessibility && !impl_->forms.empty())
        impl_->make_accessibility(*impl_->forms.front());
    impl_->report_dialog = &dialog;
    if (impl_->accessibility) impl_->accessibility->alert(dialog);
    dialog.run();
    if (impl_->accessibility) impl_->accessibility->alert_closed();
    impl_->report_dialog = nullptr;
}

int FltkBackend::run_event_loop() {
    while (!impl_->ended && Fl::first_window() != nullptr) Fl::wait();
    return impl_->status;
}

void FltkBackend::end(int status) {
    impl_->input_closed = true;
    impl_->ended = true;
    impl_->status = status;
    impl_->stop_timers();
    for (const auto& form : impl_->forms) form->hide();
}

}  // namespace forms::fltk
