#include "accessibility.h"

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "forms/presentation/presentation.h"
#include "forms/runtime.h"

namespace forms::fltk {

namespace {

constexpr double give_up_seconds = 1.5;
constexpr const char* module_name = "forms-atk.so";

bool set(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && std::string_view(value) == "1";
}

std::string environment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? value : "";
}

// Beside the program in a build tree, else where an installed program keeps it (relative to
// the program, so the package can be installed under any prefix).
std::string module_path() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return module_name;
    std::string folder(self, static_cast<std::size_t>(length));
    folder = folder.substr(0, folder.rfind('/') + 1);
    const std::string beside = folder + module_name;
    if (::access(beside.c_str(), R_OK) == 0) return beside;
    return folder + FORMS_ATK_MODULE_DIR + "/" + module_name;
}

struct Deferred {
    std::function<void(const std::function<void()>&)> deliver;
    std::function<void()> action;
};

void run_deferred(void* data) {
    const std::unique_ptr<Deferred> deferred(static_cast<Deferred*>(data));
    deferred->deliver(deferred->action);
}

// The byte offset of a character offset (FLTK's skip_displayed_characters stops at a newline).
int byte_at(const Fl_Text_Buffer& buffer, int characters) {
    int at = 0;
    for (int n = 0; n < characters && at < buffer.length(); ++n) at = buffer.next_char(at);
    return at;
}

// What screen readers say for a key: the character it types, or else its keysym's name
// ("Tab", "Return", "BackSpace", "KP_Enter", "space"), as GTK programs report them.
std::string key_text(XKeyEvent& x, unsigned keysym) {
    char typed[16] = {};
    KeySym ignored = 0;
    const int length = XLookupString(&x, typed, sizeof typed - 1, &ignored, nullptr);
    const auto first = static_cast<unsigned char>(typed[0]);
    if (length > 0 && first > 0x20 && first != 0x7F) return std::string(typed, length);
    const char* name = XKeysymToString(keysym);
    return name != nullptr ? name : "";
}

void fd_ready(int, void* data) { (*static_cast<std::function<void()>*>(data))(); }

}  // namespace

Accessibility::Accessibility(FormView& form, std::function<Fl_Widget*(const Control&)> widget_of,
                             std::function<Control*(const Fl_Widget*)> control_of, Runner deliver,
                             Runner run, std::string application)
    : form_(form),
      deliver_(std::move(deliver)),
      run_(std::move(run)),
      widget_of_(std::move(widget_of)),
      control_of_(std::move(control_of)),
      application_(std::move(application)) {}

Accessibility::~Accessibility() {
    unpublish();
    if (probe_fd_ >= 0) Fl::remove_fd(probe_fd_);
    if (watcher_fd_ >= 0) Fl::remove_fd(watcher_fd_);
    Fl::remove_timeout(give_up, this);
    for (const auto& [fd, slot] : watched_) Fl::remove_fd(fd);
    wake_after(-1, {});
}

void Accessibility::say(const std::string& what) const {
    std::fprintf(stderr, "%s: assistive technology: %s; going on without it\n",
                 application_.c_str(), what.c_str());
}

void Accessibility::start() {
    if (set("NO_AT_BRIDGE") || started_) return;
    started_ = true;
    forced_ = set("FORMS_ACCESSIBILITY");
    session_ = environment("DBUS_SESSION_BUS_ADDRESS");
    // Publishing sets AT_SPI_BUS_ADDRESS for the bridge: what the user gave is kept apart.
    given_bus_ = environment("AT_SPI_BUS_ADDRESS");
    // No session bus: nobody can listen, and none is started.
    if (session_.empty() && !(forced_ && !given_bus_.empty())) {
        if (forced_) say("there is no session bus");
        return;
    }
    ask();
    // A screen reader may start later, or its bus stop and start again: the session says so.
    if (!session_.empty() && !(forced_ && !given_bus_.empty())) {
        watcher_ = a11ybus::Probe::watcher(session_);
        follow_watcher();
    }
}

void Accessibility::ask() {
    // A question still waiting may have been answered before this change (a bus restarted,
    // then switched on, while the program was slow to read): it is asked again once that
    // answer comes. One already given up is asked afresh.
    if (probe_ && !probe_given_up_) {
        ask_again_ = true;
        return;
    }
    if (probe_fd_ >= 0) Fl::remove_fd(probe_fd_);
    probe_fd_ = -1;
    probe_given_up_ = false;
    ask_again_ = false;
    probe_ = std::make_unique<a11ybus::Probe>(
        session_, given_bus_.empty() ? std::nullopt : std::optional<std::string>(given_bus_),
        forced_);
    Fl::add_timeout(give_up_seconds, give_up, this);
    follow_probe();
}

void Accessibility::follow_watcher() {
    if (watcher_fd_ >= 0) Fl::remove_fd(watcher_fd_);
    watcher_fd_ = -1;
    using Outcome = a11ybus::Probe::Outcome;
    if (watcher_->outcome() == Outcome::Changed) {
        watcher_->rearm();
        ask();
        return follow_watcher();
    }
    if (watcher_->outcome() != Outcome::Pending) {
        // Watching is a convenience: the program goes on as it was.
        watcher_.reset();
        return;
    }
    watcher_fd_ = watcher_->fd();
    Fl::add_fd(watcher_fd_, FL_READ | (watcher_->wants_write() ? FL_WRITE : 0), watcher_ready,
               this);
}

void Accessibility::watcher_ready(int, void* data) {
    auto* self = static_cast<Accessibility*>(data);
    self->watcher_->ready();
    self->follow_watcher();
}

void Accessibility::unpublish() {
    adapter_.reset();
    tree_.reset();
    layouts_.clear();
    published_bus_.clear();
}

void Accessibility::follow_probe() {
    if (probe_fd_ >= 0) Fl::remove_fd(probe_fd_);
    probe_fd_ = -1;
    if (probe_->outcome() != a11ybus::Probe::Outcome::Pending) return probe_done();
    probe_fd_ = probe_->fd();
    Fl::add_fd(probe_fd_, FL_READ | (probe_->wants_write() ? FL_WRITE : 0), probe_ready, this);
}

void Accessibility::probe_ready(int, void* data) {
    auto* self = static_cast<Accessibility*>(data);
    self->probe_->ready();
    self->follow_probe();
}

void Accessibility::give_up(void* data) {
    auto* self = static_cast<Accessibility*>(data);
    // Said once, and the program goes on; the question stays asked, so that a bus that
    // answers later (a stopped one resumed) is published on then.
    self->probe_given_up_ = true;
    self->say(std::string(self->probe_->waiting_on()) + " did not answer within 1.5 s");
}

void Accessibility::probe_done() {
    Fl::remove_timeout(give_up, this);
    probe_given_up_ = false;
    const auto probe = std::move(probe_);
    // Only the answer to the latest change counts: an older one would withdraw the window
    // and publish it again, or leave it off a bus that has come on.
    if (ask_again_) return ask();
    switch (probe->outcome()) {
        case a11ybus::Probe::Outcome::Listening:
            // Already there: nothing to do; on another bus (restarted): there instead.
            if (adapter_ && published_bus_ == probe->bus_address()) break;
            unpublish();
            publish(probe->bus_address());
            break;
        case a11ybus::Probe::Outcome::Failed:
            unpublish();
            say(probe->error());
            break;
        default:  // nobody listens any more: stop speaking to the bus
            unpublish();
            break;
    }
}

void Accessibility::publish(const std::string& bus) {
    // The bridge finds the bus here, and so never asks the session (which could hang).
    ::setenv("AT_SPI_BUS_ADDRESS", bus.c_str(), 1);
    const std::string path = module_path();
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return say(std::string("cannot open the adapter: ") + ::dlerror());
    auto start = reinterpret_cast<atk::StartFunction>(::dlsym(module, atk::start_symbol));
    if (start == nullptr) return say("the adapter " + path + " has no entry point");
    tree_ = accessible::make_tree(form_.control().window());
    for (const auto& control : form_.control().window().controls()) {
        auto* editor = dynamic_cast<Fl_Text_Editor*>(widget_of_(*control));
        if (editor == nullptr) continue;
        // The face drawn: the definition's, or the installed one standing in for it.
        const double twips = control->window().runtime().twips_per_pixel();
        layouts_.push_back(std::make_unique<EditorLayout>(
            *editor, presentation::font_look(presentation::font_of(*control), twips).family));
        tree_->set_text_layout(*control, layouts_.back().get());
    }
    after_event();
    std::string error;
    atk::Adapter* adapter = start(*this, error);
    if (adapter == nullptr) {
        tree_.reset();
        layouts_.clear();
        return say(error);
    }
    // The module stays open for the rest of the run: ATK's types live in it.
    adapter_.reset(adapter);
    published_bus_ = bus;
    if (dialog_ != nullptr && dialog_->shown()) tree_->alert(dialog_->message());
}

void Accessibility::after_event() {
    if (!tree_) return;
    tree_->window_activated(window_active());
    Control* focused = tree_->focused();
    auto* editor =
        focused != nullptr ? dynamic_cast<Fl_Text_Editor*>(widget_of_(*focused)) : nullptr;
    if (editor == nullptr || editor->buffer() == nullptr) return;
    Fl_Text_Buffer& buffer = *editor->buffer();
    // FLTK counts bytes; the tree counts characters.
    const auto characters = [&buffer](int bytes) {
        return buffer.count_displayed_characters(0, bytes);
    };
    accessible::Caret caret;
    caret.offset = characters(editor->insert_position());
    int start = 0, end = 0;
    if (buffer.selection_position(&start, &end) != 0) {
        caret.selection_start = characters(start);
        caret.selection_end = characters(end);
    }
    tree_->caret_moved(*focused, caret);
}

bool Accessibility::key(int event) {
    if (!adapter_ || fl_xevent == nullptr ||
        (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease)) {
        return false;
    }
    XKeyEvent x = fl_xevent->xkey;
    // FLTK may hand the same X event on more than once (an input method, a shortcut retried):
    // the screen reader hears it once and the first answer stands.
    if (x.serial == last_key_.serial && x.type == last_key_.type &&
        x.keycode == last_key_.keycode && x.time == last_key_.time) {
        return last_key_.taken;
    }
    atk::KeyEvent key;
    key.press = event == FL_KEYBOARD;
    key.keysym = static_cast<unsigned>(XLookupKeysym(&x, (x.state & ShiftMask) ? 1 : 0));
    key.modifiers = x.state;
    key.keycode = x.keycode;
    key.time = static_cast<unsigned>(x.time);
    key.text = key_text(x, key.keysym);
    bool taken = adapter_->key(key);
    // A release goes the way its press went, so that no one sees half a key.
    if (key.press) {
        pressed_taken_[x.keycode] = taken;
    } else if (const auto press = pressed_taken_.find(x.keycode); press != pressed_taken_.end()) {
        taken = press->second;
        pressed_taken_.erase(press);
    }
    last_key_ = {x.serial, x.type, x.keycode, x.time, taken};
    return taken;
}

std::string Accessibility::toolkit_name() { return "FLTK"; }

std::string Accessibility::toolkit_version() {
    return std::to_string(FL_MAJOR_VERSION) + "." + std::to_string(FL_MINOR_VERSION) + "." +
           std::to_string(FL_PATCH_VERSION);
}

void Accessibility::window_origin(int& x, int& y) {
    x = form_.x();
    y = form_.y();
}

bool Accessibility::window_active() const {
    return form_.shown() && Fl::focus() != nullptr && Fl::focus()->window() == &form_;
}

bool Accessibility::grab_focus(Control& control) {
    if (dialog_ != nullptr) return false;  // nothing moves behind the report
    Fl_Widget* widget = widget_of_(control);
    if (widget == nullptr || widget->take_focus() == 0) return false;
    // As a click that gives the focus does: the runtime's focus follows.
    deliver_([&control] { control.window().runtime().user_focus(control); });
    after_event();
    return true;
}

void Accessibility::alert(ReportDialog& dialog) {
    dialog_ = &dialog;
    if (tree_) tree_->alert(dialog.message());
    // A report during the load comes before the first paint: assistive technology is looked
    // for now.
    start();
}

std::optional<atk::AlertView> Accessibility::alert_view() {
    if (dialog_ == nullptr || !dialog_->shown()) return std::nullopt;
    return atk::AlertView{dialog_->title(), dialog_->window_bounds(), dialog_->text_bounds(),
                          dialog_->button_bounds()};
}

void Accessibility::close_alert() {
    if (dialog_ != nullptr) dialog_->close();
}

bool Accessibility::set_caret(Control& control, accessible::Caret caret) {
    if (dialog_ != nullptr) return false;
    auto* editor = dynamic_cast<Fl_Text_Editor*>(widget_of_(control));
    if (editor == nullptr || editor->buffer() == nullptr) return false;
    Fl_Text_Buffer& buffer = *editor->buffer();
    const auto bytes = [&buffer](int characters) { return byte_at(buffer, characters); };
    if (caret.selection_start != caret.selection_end) {
        buffer.select(bytes(caret.selection_start), bytes(caret.selection_end));
    } else {
        buffer.unselect();
    }
    editor->insert_position(bytes(caret.offset));
    editor->show_insert_position();
    after_event();
    return true;
}

// FLTK counts bytes, the tree characters; the display's lines are its wrapped lines.
std::vector<int> Accessibility::EditorLayout::line_starts() const {
    auto& editor = static_cast<Fl_Text_Editor&>(editor_);
    std::vector<int> starts;
    Fl_Text_Buffer* buffer = editor.buffer();
    if (buffer == nullptr) return starts;
    const int length = buffer->length();
    for (int at = 0; at <= length;) {
        starts.push_back(buffer->count_displayed_characters(0, at));
        const int next = editor.skip_lines(at, 1, true);
        if (next <= at) break;
        at = next;
        if (at == length && buffer->char_at(length - 1) != '\n') break;
    }
    return starts;
}

std::optional<accessible::TextLayout::Box> Accessibility::EditorLayout::character(
    int offset) const {
    auto& editor = static_cast<Fl_Text_Editor&>(editor_);
    Fl_Text_Buffer* buffer = editor.buffer();
    if (buffer == nullptr) return std::nullopt;
    const int at = byte_at(*buffer, offset);
    int x = 0, y = 0;
    if (editor.position_to_xy(at, &x, &y) == 0) return std::nullopt;
    fl_font(editor.textfont(), editor.textsize());
    int width = 0;
    if (at < buffer->length()) {
        const unsigned c = buffer->char_at(at);
        if (c != '\n') {
            const char* text = buffer->address(at);
            width = static_cast<int>(fl_width(text, fl_utf8len1(*text)));
        }
    }
    // The window's children are placed in the window's own pixels.
    return Box{x, y, std::max(width, 1), fl_height()};
}

void Accessibility::defer(std::function<void()> action) {
    // The runtime refuses what the user may not do now (the program has ended, say).
    auto deferred = std::make_unique<Deferred>(Deferred{run_, std::move(action)});
    Fl::add_timeout(0, run_deferred, deferred.release());  // run_deferred owns it
}

void Accessibility::watch(int fd, int events, std::function<void()> ready) {
    Fl::remove_fd(fd);
    watched_.erase(fd);
    if (events == 0) return;
    auto slot = std::make_unique<std::function<void()>>(std::move(ready));
    int when = 0;
    if (events & atk::Readable) when |= FL_READ;
    if (events & atk::Writable) when |= FL_WRITE;
    if (events & atk::Failed) when |= FL_EXCEPT;
    Fl::add_fd(fd, when, fd_ready, slot.get());
    watched_[fd] = std::move(slot);
}

void Accessibility::wake_after(double seconds, std::function<void()> wake) {
    static constexpr auto fire = [](void* data) {
        auto* self = static_cast<Accessibility*>(data);
        const auto wake = std::move(self->wake_);
        self->wake_ = {};
        if (wake) wake();
    };
    Fl::remove_timeout(fire, this);
    wake_ = std::move(wake);
    if (seconds >= 0 && wake_) Fl::add_timeout(seconds, fire, this);
}

std::string Accessibility::events_title() { return events_ ? events_->title() : std::string(); }

std::size_t Accessibility::event_count() { return events_ ? events_->list().lines().size() : 0; }

std::string Accessibility::event_line(std::size_t index) {
    if (!events_ || index >= events_->list().lines().size()) return {};
    return events_->list().lines()[index];
}

void Accessibility::events_changed() {
    if (adapter_) adapter_->events_changed();
}

}  // namespace forms::fltk
