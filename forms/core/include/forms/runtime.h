// The forms runtime: starts a program from its project description, owns its windows, delivers
// events to the bound handlers and turns failed calls into run-time errors.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/accessible_names.h"
#include "forms/backend.h"
#include "forms/definition.h"
#include "forms/embedded.h"
#include "forms/errors.h"
#include "forms/event_log.h"
#include "forms/form.h"
#include "forms/kind.h"

namespace forms {

// A handler of the program, bound to an event by its name: `cmdOk_Click`, `Form_Load`.
struct Binding {
    std::string name;
    std::function<void(Form&)> handler;
};

template <class F>
Binding bind(std::string name, void (F::*member)()) {
    return {std::move(name), [member](Form& form) { (static_cast<F&>(form).*member)(); }};
}

// One form of the program: its definition, how to make its object, and its handlers.
struct FormClass {
    std::string name;               // as in code: frmMain, say
    std::string definition_source;  // names the definition in messages
    std::string_view definition;    // its text
    std::function<std::unique_ptr<Form>()> create;
    std::vector<Binding> bindings;
    accessible::Accessibility accessibility{};  // what screen readers are told beyond the form
};

// The settled choices of a program and everything the runtime starts it from.
struct ProjectDescription {
    std::string title;         // the program's name, on error reports
    std::string startup_form;  // the form loaded at start; there is no start routine
    std::vector<FormClass> forms;
    std::span<const embedded::File> pictures;  // assets that definitions name
    std::span<const std::uint8_t> icon;        // the program's icon file, for its windows
};

enum class Access { Read, Write };

// The outcome of one property call.
struct CallStatus {
    std::optional<RuntimeError> error;  // empty: the call succeeded
};

// Makes chosen property calls fail, so that tests reach every failure path.
struct Fault {
    std::string control;
    Prop prop{};
    Access access = Access::Read;
    int skip = 0;  // calls that still succeed before the first failure
};

// What program code did, in order; tests watch it.
struct TraceEntry {
    enum class What { HandlerStarted, HandlerEnded, Read, Write, Beep };
    What what{};
    std::string name;  // handler, or control for reads and writes
    Prop prop{};
    std::optional<Value> value;
};

enum class Phase { NotStarted, Created, Loading, Running, Ended };

class Runtime : private KindContext {
  public:
    Runtime(ProjectDescription description, Backend& backend);
    ~Runtime() override;
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Start-up up to the shown window: reads the definitions, binds the handlers, creates the
    // start-up window, runs its load and shows it. False when the program ended on the way.
    bool start();
    // start(), then the event loop; the program's exit status.
    int run();

    Phase phase() const { return phase_; }
    // The innermost handler now running; empty between events.
    std::string_view running_handler() const {
        return running_.empty() ? std::string_view{} : std::string_view{running_.back()};
    }
    std::optional<int> exit_status() const { return exit_status_; }
    const std::optional<Report>& final_report() const { return report_; }
    Backend& backend() const { return backend_; }
    double twips_per_pixel() const override { return backend_.twips_per_pixel(); }

    // A form of the program by its name; nullptr when there is none.
    const FormClass* form_class(std::string_view form_name) const;
    // The window that start-up created, once it exists.
    Window* startup_window() const;
    // The program-wide instance of a form, created when there is none.
    Form& default_instance(std::string_view form_name);
    // The picture bytes of an asset name; empty when the project has no such asset.
    std::span<const std::uint8_t> picture(std::string_view asset) const;

    // User actions and ticks, from the backend. Each runs the bound handler, if any.
    void user_click(Control& control);
    void user_scroll(Control& scroll_bar, ScrollAction action);
    void user_drag(Control& scroll_bar, Integer value);  // the thumb moved to value
    void user_release(Control& scroll_bar);              // the thumb was let go
    void user_type(Control& text_box, std::string text);
    // The bar set to one value at once (assistive technology does this): Change, no Scroll.
    void user_set_value(Control& scroll_bar, Integer value);
    void timer_tick(Control& timer);
    // The keyboard, on the window's focused control: Tab and Shift+Tab move the focus, other
    // keys go to the control's kind. True when the key is answered (the backend gives it to no
    // one else).
    // `repeat`: the key is held and this is its repeat, where the backend knows it. A key the
    // focused control acts on at its release (Space on a button) only holds it down here.
    bool user_key(Window& window, Key key, bool shift = false, bool repeat = false);
    // The key let go: a control it holds down acts, when it still has the focus. True when the
    // key is one the runtime answers there (the backend gives it to no one else).
    bool user_key_up(Window& window, Key key);
    // The window lost the keyboard to another window: a control held down is let go, unacted.
    void user_blur(Window& window);
    // Notches of the mouse wheel over a control; positive: down.
    void user_wheel(Control& control, int notches);
    // The user gave a control the focus (with the mouse): no event.
    void user_focus(Control& control);
    // The user closed the window: no handler runs, the program ends with status 0.
    void user_close(Window& window);
    // Runs the handler bound to a control's event, if any. `nested`: raised by a property
    // write of the running handler, so it runs at once instead of after that handler.
    void raise(Control& control, Event event, bool nested = false) override;

    // Program code's property calls. Each reports its status: empty on success, else the
    // run-time error that the control reports.
    CallStatus read(Control& control, Prop prop, Value& value);
    CallStatus write(Control& control, Prop prop, Value value);
    // The same calls with the status tested: a failure raises its run-time error (what
    // Control::get and set do for program code).
    Value get(Control& control, Prop prop);
    void set(Control& control, Prop prop, Value value);
    void beep() override;

    // The event log (forms/event_log.h): each observer hears every entry from now on, in the
    // order they were added, until it is removed; never add or remove one during a call.
    void add_observer(EventObserver& observer);
    void remove_observer(EventObserver& observer);

  private:
    friend class TestHooks;  // forms/test_hooks.h

    struct BoundForm;
    BoundForm& bound(std::string_view form_name);
    std::unique_ptr<Window> create_window(BoundForm& form);
    Form& create_instance(BoundForm& form);
    void run_handler(Control& control, Event event);
    std::uint64_t timer_run(const Control& control) const;
    void fail(const RuntimeError& error);
    void finish(int status, std::optional<Report> report);
    bool take_fault(const Control& control, Prop prop, Access access);
    // What follows a stored value's change: the kind's rules, then the backend shows it.
    void after_change(Control& control, Prop prop);
    // The kinds' rules reach the runtime through these.
    void set_unchecked(Control& control, Prop prop, Value value) override;
    void start_timer(Control& timer, Long interval) override;
    void stop_timer(Control& timer) override;
    bool timer_running(const Control& timer) const override;
    void focus(Control& control) override;
    // A key holds a control down until it is let go; let_go() ends it without acting.
    void hold(Control& control, Key key);
    void let_go();
    std::optional<Integer>& drag_start() override { return drag_start_; }
    // Callers test logging() first: an entry is not free to build.
    bool logging() const { return !observers_.empty(); }
    void log(LogEntry entry);
    std::optional<std::string> read_value(Control& control, Prop prop, Value& value);
    std::optional<std::string> write_value(Control& control, Prop prop, Value value);

    ProjectDescription description_;
    Backend& backend_;
    std::vector<std::unique_ptr<BoundForm>> forms_;
    std::vector<std::unique_ptr<Window>> windows_;
    std::vector<std::unique_ptr<Form>> instances_;
    Window* startup_window_ = nullptr;
    Phase phase_ = Phase::NotStarted;
    std::optional<int> exit_status_;
    std::optional<Report> report_;
    std::vector<std::string> running_;  // handlers now running, innermost last
    std::string failed_handler_;
    std::vector<Fault> faults_;
    std::optional<std::string> failing_creation_;
    std::vector<EventObserver*> observers_;
    std::unique_ptr<EventObserver> test_trace_;  // TestHooks::set_trace
    std::optional<Integer> drag_start_;
    // The control a key holds down until that key is let go (Space on a button).
    struct Held {
        Control* control;
        Key key;
    };
    std::optional<Held> held_;
    std::set<Control*, std::less<>> running_timers_;
    // Each start and stop of a timer begins a new run of it; a tick that waited is dropped when
    // its run has ended.
    std::map<const Control*, std::uint64_t> timer_runs_;
    // A window is being built: the backend hears of its running timers once it has the window.
    bool building_ = false;
    struct Pending {
        Control* control;
        Event event;
        std::uint64_t run;  // of the control, when it is a timer
    };
    std::vector<Pending> pending_;  // events that came while a handler ran
};

}  // namespace forms
