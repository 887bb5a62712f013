#include "forms/runtime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace forms {

namespace {
std::string call_name(const Control& control, Prop prop) {
    return control.name() + "." + std::string(prop_name(prop));
}

CallStatus control_call_failed(const Control& control, Prop prop, const std::string& why) {
    return {RuntimeError(ErrorCode::ControlCallFailed,
                         "Failed control call: " + call_name(control, prop) + ": " + why)};
}

LogEntry entry_of(LogEntry::What what, const Control& control, Prop prop) {
    LogEntry entry;
    entry.what = what;
    entry.control = &control;
    entry.prop = prop;
    return entry;
}
}  // namespace

// A form class whose definition has been read and whose handlers have been bound.
struct Runtime::BoundForm {
    const FormClass* form_class = nullptr;
    FormDefinition definition;
    std::map<std::pair<std::string, Event>, const Binding*> handlers;  // control name ("" = form)
    Form* default_instance = nullptr;
};

Runtime::Runtime(ProjectDescription description, Backend& backend)
    : description_(std::move(description)), backend_(backend) {}

Runtime::~Runtime() = default;

Window* Runtime::startup_window() const { return startup_window_; }

const FormClass* Runtime::form_class(std::string_view form_name) const {
    for (const FormClass& form : description_.forms) {
        if (form.name == form_name) return &form;
    }
    return nullptr;
}

std::span<const std::uint8_t> Runtime::picture(std::string_view asset) const {
    for (const auto& file : description_.pictures) {
        if (file.name == asset) return file.bytes;
    }
    return {};
}

void Runtime::add_observer(EventObserver& observer) { observers_.push_back(&observer); }

void Runtime::remove_observer(EventObserver& observer) { std::erase(observers_, &observer); }

void Runtime::log(LogEntry entry) {
    entry.time = backend_.milliseconds();
    for (EventObserver* observer : observers_) observer->logged(entry);
}

Runtime::BoundForm& Runtime::bound(std::string_view form_name) {
    for (auto& form : forms_) {
        if (form->form_class->name == form_name) return *form;
    }
    throw RuntimeError(ErrorCode::ObjectCreation, "Cannot create " + std::string(form_name) +
                                                      ": the program has no such form");
}

namespace {

void bind_handlers(const FormClass& form_class, const FormDefinition& definition,
                   std::map<std::pair<std::string, Event>, const Binding*>& handlers) {
    std::map<std::string, Kind, std::less<>> kinds;
    for (const ControlDefinition* control : definition.controls()) {
        kinds.emplace(control->name, control->kind);
    }
    for (const Binding& binding : form_class.bindings) {
        const auto refuse = [&](const std::string& why) {
            throw StartupError(form_class.name + ": cannot bind handler '" + binding.name +
                               "': " + why);
        };
        if (!binding.handler) refuse("it has no code");
        const auto underscore = binding.name.rfind('_');
        if (underscore == std::string::npos || underscore == 0 ||
            underscore + 1 == binding.name.size()) {
            refuse("a handler's name is <control>_<Event> or Form_<Event>");
        }
        const std::string control = binding.name.substr(0, underscore);
        const std::string event_text = binding.name.substr(underscore + 1);
        const auto event = event_from_name(event_text);
        if (!event) refuse("there is no event named '" + event_text + "'");
        Kind kind = Kind::Form;
        std::string key;  // the window's own events are kept under ""
        if (control != "Form") {
            const auto found = kinds.find(control);
            if (found == kinds.end()) refuse("the form has no control named '" + control + "'");
            kind = found->second;
            key = control;
        }
        if (!raises(kind, *event)) {
            refuse("a " + std::string(kind_name(kind)) + " raises no " + event_text + " event");
        }
        if (!handlers.emplace(std::pair{key, *event}, &binding).second) {
            refuse("it is bound twice");
        }
    }
}

void check_pictures(const FormClass& form_class, const FormDefinition& definition,
                    std::span<const embedded::File> pictures) {
    for (const ControlDefinition* control : definition.controls()) {
        for (const auto& [prop, value] : control->properties) {
            const auto* picture = std::get_if<Picture>(&value);
            if (!picture) continue;
            const bool known = std::any_of(pictures.begin(), pictures.end(),
                                           [&](const auto& f) { return f.name == picture->asset; });
            if (!known) {
                throw StartupError(form_class.definition_source + ": " + control->name +
                                   " names the picture '" + picture->asset +
                                   "', which the program does not carry");
            }
        }
    }
}

}  // namespace

bool Runtime::start() {
    if (phase_ != Phase::NotStarted) return phase_ != Phase::Ended;
    try {
        std::set<std::string> names;
        for (const FormClass& form_class : description_.forms) {
            if (!names.insert(form_class.name).second) {
                throw StartupError("the program has two forms named " + form_class.name);
            }
            auto form = std::make_unique<BoundForm>();
            form->form_class = &form_class;
            form->definition = read_definition(form_class.definition, form_class.definition_source);
            if (form->definition.window.name != form_class.name) {
                throw StartupError(form_class.definition_source + " defines " +
                                   form->definition.window.name + ", not " + form_class.name);
            }
            check_pictures(form_class, form->definition, description_.pictures);
            bind_handlers(form_class, form->definition, form->handlers);
            forms_.push_back(std::move(form));
        }
    } catch (const std::runtime_error& error) {
        // A definition or binding that cannot start: the program ends before any window.
        finish(1, Report{description_.title, error.what()});
        return false;
    }

    try {
        Form& form = create_instance(bound(description_.startup_form));
        startup_window_ = &form.window();
    } catch (const RuntimeError& error) {
        fail(error);
        return false;
    }
    phase_ = Phase::Loading;
    raise(startup_window_->root(), Event::Load);
    if (phase_ == Phase::Ended) return false;
    phase_ = Phase::Running;
    // The window opens with the focus on its first Tab stop.
    if (Control* first = next_tab_stop(*startup_window_, nullptr, false)) focus(*first);
    backend_.show(*startup_window_);
    return true;
}

int Runtime::run() {
    if (!start()) return exit_status_.value_or(1);
    const int status = backend_.run_event_loop();
    if (!exit_status_) {
        phase_ = Phase::Ended;
        exit_status_ = status;
    }
    return *exit_status_;
}

std::unique_ptr<Window> Runtime::create_window(BoundForm& form) {
    auto window = std::make_unique<Window>(*this, form.form_class->name);
    const auto apply = [](Control& control, const ControlDefinition& definition) {
        for (const auto& [prop, value] : definition.properties) control.store(prop, value);
    };
    const auto build = [&](auto& self, const ControlDefinition& definition,
                           Control* container) -> void {
        Control& control = window->add(definition.kind, definition.name, container);
        apply(control, definition);
        kind_of(control).created(*this, control);
        for (const auto& child : definition.children) self(self, child, &control);
    };
    build(build, form.definition.window, nullptr);
    return window;
}

Form& Runtime::create_instance(BoundForm& form) {
    const std::string& name = form.form_class->name;
    if (failing_creation_ && *failing_creation_ == name) {
        throw RuntimeError(ErrorCode::ObjectCreation, "Cannot create the form " + name);
    }
    std::unique_ptr<Form> instance = form.form_class->create ? form.form_class->create() : nullptr;
    if (!instance) {
        throw RuntimeError(ErrorCode::ObjectCreation, "Cannot create the form " + name);
    }
    building_ = true;
    std::unique_ptr<Window> window = create_window(form);
    window->attach(*instance);
    instance->window_ = window.get();
    form.default_instance = instance.get();
    if (phase_ == Phase::NotStarted) phase_ = Phase::Created;
    backend_.window_created(*window);
    building_ = false;
    for (const auto& control : window->controls()) {
        if (running_timers_.contains(control.get())) {
            backend_.start_timer(*control, std::get<Long>(control->value(Prop::Interval)));
        }
    }
    windows_.push_back(std::move(window));
    instances_.push_back(std::move(instance));
    return *form.default_instance;
}

Form& Runtime::default_instance(std::string_view form_name) {
    BoundForm& form = bound(form_name);
    if (form.default_instance) return *form.default_instance;
    Form& created = create_instance(form);
    raise(created.window().root(), Event::Load);
    if (phase_ == Phase::Ended) {
        throw RuntimeError(ErrorCode::ObjectCreation,
                           "Cannot create the form " + std::string(form_name));
    }
    return created;
}

void Runtime::raise(Control& control, Event event, bool nested) {
    if (phase_ == Phase::Ended) return;
    // Handlers run one at a time: an event that arrives while one runs waits for it, unless the
    // running handler's own write raised it.
    if (!running_.empty() && !nested) {
        pending_.push_back({&control, event, timer_run(control)});
        return;
    }
    run_handler(control, event);
    while (running_.empty() && !pending_.empty() && phase_ != Phase::Ended) {
        const Pending next = pending_.front();
        pending_.erase(pending_.begin());
        // A tick of a timer that the handler stopped or started afresh belongs to no run now.
        if (next.run != timer_run(*next.control)) continue;
        run_handler(*next.control, next.event);
    }
}

std::uint64_t Runtime::timer_run(const Control& control) const {
    const auto found = timer_runs_.find(&control);
    return found == timer_runs_.end() ? 0 : found->second;
}

void Runtime::run_handler(Control& control, Event event) {
    Window& window = control.window();
    BoundForm& form = bound(window.form_name());
    const std::string key = &control == &window.root() ? std::string() : control.name();
    const auto found = form.handlers.find({key, event});
    const Binding* bound_to = found == form.handlers.end() ? nullptr : found->second;
    if (logging()) {
        LogEntry raised;
        raised.what = LogEntry::What::EventRaised;
        raised.control = &control;
        raised.event = event;
        if (bound_to) raised.handler = bound_to->name;
        log(raised);
    }
    if (!bound_to) return;
    const Binding& binding = *bound_to;

    running_.push_back(binding.name);
    if (logging()) {
        LogEntry started;
        started.what = LogEntry::What::HandlerStarted;
        started.handler = binding.name;
        log(started);
    }
    clear_floating_status();
    try {
        binding.handler(*window.form());
    } catch (const RuntimeError& error) {
        running_.pop_back();
        if (failed_handler_.empty()) failed_handler_ = binding.name;
        // A nested handler's error stops its callers too; the outermost one reports it.
        if (!running_.empty()) throw;
        fail(error);
        return;
    } catch (const std::exception& error) {
        running_.pop_back();
        if (failed_handler_.empty()) failed_handler_ = binding.name;
        if (!running_.empty()) throw;
        fail(RuntimeError(ErrorCode::ControlCallFailed, error.what()));
        return;
    }
    running_.pop_back();
    if (logging()) {
        LogEntry ended;
        ended.what = LogEntry::What::HandlerEnded;
        ended.handler = binding.name;
        log(ended);
    }
}

void Runtime::fail(const RuntimeError& error) {
    std::string message = "Run-time error";
    if (!failed_handler_.empty()) message += " in " + failed_handler_;
    message += ": ";
    message += error.what();
    if (logging() && phase_ != Phase::Ended) {
        LogEntry failed;
        failed.what = LogEntry::What::RuntimeError;
        failed.reason = message;
        log(failed);
    }
    finish(1, Report{description_.title, message});
}

void Runtime::finish(int status, std::optional<Report> report) {
    if (phase_ == Phase::Ended) return;
    phase_ = Phase::Ended;
    exit_status_ = status;
    report_ = report;
    held_.reset();  // its window goes with the program
    // The timers stop with the program, before a report that the user may take a while to read.
    for (Control* timer : running_timers_) backend_.stop_timer(*timer);
    running_timers_.clear();
    if (report) {
        std::fprintf(stderr, "%s: %s\n", report->title.c_str(), report->message.c_str());
        backend_.report(*report);
    }
    backend_.end(status);
}

bool Runtime::take_fault(const Control& control, Prop prop, Access access) {
    for (Fault& fault : faults_) {
        if (fault.control != control.name() || fault.prop != prop || fault.access != access) {
            continue;
        }
        if (fault.skip > 0) {
            --fault.skip;
            return false;
        }
        return true;
    }
    return false;
}

CallStatus Runtime::read(Control& control, Prop prop, Value& value) {
    const auto refused = read_value(control, prop, value);
    if (logging()) {
        LogEntry entry =
            entry_of(refused ? LogEntry::What::ReadRefused : LogEntry::What::Read, control, prop);
        if (refused) {
            entry.reason = *refused;
        } else {
            entry.value = &value;
        }
        log(entry);
    }
    if (refused) return control_call_failed(control, prop, *refused);
    return {};
}

// Why the read fails, or nothing.
std::optional<std::string> Runtime::read_value(Control& control, Prop prop, Value& value) {
    const bool faulty = take_fault(control, prop, Access::Read);
    clear_floating_status();
    if (faulty) return "the control refused the read";
    if (!find_property(control.kind(), prop)) {
        return "a " + std::string(kind_name(control.kind())) + " has no such property";
    }
    value = control.value(prop);
    return {};
}

Value Runtime::get(Control& control, Prop prop) {
    Value value;
    if (CallStatus status = read(control, prop, value); status.error) throw *status.error;
    return value;
}

void Runtime::set(Control& control, Prop prop, Value value) {
    if (CallStatus status = write(control, prop, std::move(value)); status.error) {
        throw *status.error;
    }
}

CallStatus Runtime::write(Control& control, Prop prop, Value value) {
    if (!logging()) {
        if (auto refused = write_value(control, prop, std::move(value))) {
            return control_call_failed(control, prop, *refused);
        }
        return {};
    }
    const Value given = value;
    if (auto refused = write_value(control, prop, std::move(value))) {
        LogEntry entry = entry_of(LogEntry::What::WriteRefused, control, prop);
        entry.value = &given;
        entry.reason = *refused;
        log(entry);
        return control_call_failed(control, prop, *refused);
    }
    return {};
}

// Why the write fails, or nothing. A write that succeeds is logged here, before the event it
// raises, so that the log shows the event's handler nested inside the write.
std::optional<std::string> Runtime::write_value(Control& control, Prop prop, Value value) {
    const bool faulty = take_fault(control, prop, Access::Write);
    clear_floating_status();
    if (faulty) return "the control refused the write";
    const PropertyInfo* info = find_property(control.kind(), prop);
    if (!info) return "a " + std::string(kind_name(control.kind())) + " has no such property";
    if (!info->in_definition) return "the property is read-only";
    // Whole numbers may go to a Single property, as a conversion the program would make anyway.
    if (info->type == Type::Single) {
        if (const auto* i = std::get_if<Integer>(&value)) value = static_cast<Single>(*i);
    }
    if (type_of(value) != info->type) {
        return std::string("type mismatch: ") + type_name(type_of(value)) + " given, " +
               type_name(info->type) + " expected";
    }
    const auto out_of_range = [&](double v) {
        return info->min != info->max && (v < info->min || v > info->max);
    };
    bool bad = false;
    if (const auto* i = std::get_if<Integer>(&value)) bad = out_of_range(*i);
    if (const auto* l = std::get_if<Long>(&value)) bad = out_of_range(*l);
    if (const auto* c = std::get_if<Colour>(&value)) bad = c->rgb > 0x00FFFFFF;
    if (const auto* s = std::get_if<Single>(&value)) bad = !std::isfinite(*s);
    if (bad) return "invalid property value " + describe(value);
    const ControlKind& kind = kind_of(control);
    if (auto refused = kind.refuse(control, prop, value)) return refused;

    const Value previous = control.value(prop);
    control.store(prop, std::move(value));
    if (logging()) {
        LogEntry entry = entry_of(LogEntry::What::Written, control, prop);
        entry.previous = &previous;
        entry.value = &control.value(prop);
        log(entry);
    }
    after_change(control, prop);
    // Some writes raise an event before they return: selecting an option button raises its Click.
    if (const auto event = kind.raised_by_write(control, prop, previous)) {
        raise(control, *event, true);
    }
    clear_floating_status();
    return {};
}

void Runtime::after_change(Control& control, Prop prop) {
    kind_of(control).changed(*this, control, prop);
    backend_.property_changed(control, prop);
}

void Runtime::set_unchecked(Control& control, Prop prop, Value value) {
    control.store(prop, std::move(value));
    after_change(control, prop);
}

void Runtime::start_timer(Control& timer, Long interval) {
    if (phase_ == Phase::Ended) return;
    running_timers_.insert(&timer);
    ++timer_runs_[&timer];
    if (!building_) backend_.start_timer(timer, interval);
}

void Runtime::stop_timer(Control& timer) {
    if (running_timers_.erase(&timer) == 0) return;
    ++timer_runs_[&timer];
    if (!building_) backend_.stop_timer(timer);
}

bool Runtime::timer_running(const Control& timer) const { return running_timers_.contains(&timer); }

void Runtime::beep() {
    if (logging()) {
        LogEntry entry;
        entry.what = LogEntry::What::Beep;
        log(entry);
    }
    backend_.beep();
    for (const auto& window : windows_) {
        if (StoreObserver* observer = window->observer()) observer->beeped(running_handler());
    }
}

void Runtime::user_click(Control& control) {
    if (phase_ != Phase::Running || !accepts_input(control)) return;
    kind_of(control).input(*this, control, Input::of(Input::What::Click));
}

void Runtime::user_scroll(Control& bar, ScrollAction action) {
    if (phase_ != Phase::Running || !accepts_input(bar)) return;
    Input input = Input::of(Input::What::Scroll);
    input.scroll = action;
    kind_of(bar).input(*this, bar, input);
}

void Runtime::user_drag(Control& bar, Integer value) {
    if (phase_ != Phase::Running || !accepts_input(bar)) return;
    Input input = Input::of(Input::What::Drag);
    input.position = value;
    kind_of(bar).input(*this, bar, input);
}

void Runtime::user_release(Control& bar) {
    if (phase_ == Phase::Running) kind_of(bar).input(*this, bar, Input::of(Input::What::Release));
    drag_start_.reset();  // letting go ends any drag
}

void Runtime::user_set_value(Control& bar, Integer value) {
    if (phase_ != Phase::Running || !accepts_input(bar)) return;
    Input input = Input::of(Input::What::Set);
    input.position = value;
    kind_of(bar).input(*this, bar, input);
}

void Runtime::user_type(Control& text_box, std::string text) {
    if (phase_ != Phase::Running) return;
    Input input = Input::of(Input::What::Type);
    input.text = std::move(text);
    kind_of(text_box).input(*this, text_box, input);
}

void Runtime::timer_tick(Control& timer) {
    if (phase_ != Phase::Running) return;
    kind_of(timer).input(*this, timer, Input::of(Input::What::Tick));
}

void Runtime::focus(Control& control) {
    if (held_ && held_->control != &control) let_go();
    control.window().set_focused(&control);
    backend_.focus_changed(control);
}

void Runtime::user_focus(Control& control) {
    if (phase_ != Phase::Running || !can_take_focus(control.kind()) || !accepts_input(control)) {
        return;
    }
    if (held_ && held_->control != &control) let_go();
    control.window().set_focused(&control);
}

void Runtime::user_blur(Window&) { let_go(); }

void Runtime::hold(Control& control, Key key) {
    let_go();
    held_ = Held{&control, key};
    backend_.held_down(control, true);
}

void Runtime::let_go() {
    if (!held_) return;
    Control& control = *held_->control;
    held_.reset();
    backend_.held_down(control, false);
}

bool Runtime::user_key(Window& window, Key key, bool shift, bool repeat) {
    if (phase_ != Phase::Running) return false;
    Control* focused = window.focused();
    if (key == Key::Tab) {
        if (Control* next = next_tab_stop(window, focused, shift); next && next != focused) {
            focus(*next);
        }
        return true;
    }
    if (focused == nullptr || !accepts_input(*focused)) return false;
    const ControlKind& kind = kind_of(*focused);
    if (kind.acts_on_release(key)) {
        // Once per press: a held key's repeats neither act nor hold it down again.
        if (!repeat) hold(*focused, key);
        return true;
    }
    // A repeat the control does not take goes nowhere else either.
    if (repeat && !kind.key_repeats(key)) return true;
    // A key that a control ignores still must not reach the backend's own handling, which
    // would move the focus behind the runtime's back; a text box takes it as typing.
    return kind.key(*this, *focused, key) || !kind.edits_text();
}

bool Runtime::user_key_up(Window& window, Key key) {
    if (phase_ != Phase::Running) return false;
    const bool was_held = held_ && held_->key == key;
    Control* const held = was_held ? held_->control : nullptr;
    if (was_held) let_go();
    Control* focused = window.focused();
    if (focused == nullptr || !kind_of(*focused).acts_on_release(key)) return was_held;
    // Only the control the key held down acts, and only while it can take input still.
    if (held == focused && accepts_input(*focused)) kind_of(*focused).key(*this, *focused, key);
    return true;
}

void Runtime::user_wheel(Control& control, int notches) {
    if (phase_ != Phase::Running || !accepts_input(control)) return;
    kind_of(control).wheel(*this, control, notches);
}

void Runtime::user_close(Window&) { finish(0, std::nullopt); }

}  // namespace forms
