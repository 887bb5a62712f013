// The window for assistive technology: after the first paint, asks the session (without
// blocking) whether a screen reader listens, and only then opens the ATK adapter module and
// publishes the accessible tree. Costs nothing when nobody listens; never waits for a bus.
#pragma once

#include <FL/Fl_Widget.H>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events_window.h"
#include "forms/a11ybus/probe.h"
#include "forms/accessible.h"
#include "forms/atk/host.h"
#include "report_dialog.h"
#include "views/form_view.h"

namespace forms::fltk {

class Accessibility final : public atk::Host {
  public:
    // `widget_of` and `control_of` map controls and widgets; `deliver` runs what assistive
    // technology asks for as a user action (nothing once input is closed), `run` the adapter's
    // own work, also while a report is up; `application` names the program in messages.
    using Runner = std::function<void(const std::function<void()>&)>;
    Accessibility(FormView& form, std::function<Fl_Widget*(const Control&)> widget_of,
                  std::function<Control*(const Fl_Widget*)> control_of, Runner deliver, Runner run,
                  std::string application);
    ~Accessibility() override;
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // The window has been painted once: look for a listener, unless NO_AT_BRIDGE=1.
    void start();
    // After each event: where the focus and a text box's caret are now.
    void after_event();
    bool published() const { return adapter_ != nullptr; }
    // A key press or release: true when a screen reader took it for itself.
    bool key(int event);
    // The window shows a message the program stops on, until alert_closed(); published even
    // when it comes before the window was ever shown.
    void alert(ReportDialog& dialog);
    void alert_closed() { dialog_ = nullptr; }
    // The event log's window, published beside the window as a list of its lines; its lines
    // changed.
    void show_events(const EventsWindow* events) { events_ = events; }
    void events_changed();

    // atk::Host
    accessible::Tree& tree() override { return *tree_; }
    std::string application_name() override { return application_; }
    std::string toolkit_name() override;
    std::string toolkit_version() override;
    void window_origin(int& x, int& y) override;
    bool grab_focus(Control& control) override;
    bool set_caret(Control& text_box, accessible::Caret caret) override;
    bool window_shown() override { return form_.shown(); }
    std::optional<atk::AlertView> alert_view() override;
    void close_alert() override;
    void defer(std::function<void()> action) override;
    void watch(int fd, int events, std::function<void()> ready) override;
    void wake_after(double seconds, std::function<void()> wake) override;
    std::string events_title() override;
    std::size_t event_count() override;
    std::string event_line(std::size_t index) override;

  private:
    // Where a text box's editor draws its characters.
    class EditorLayout final : public accessible::TextLayout {
      public:
        EditorLayout(Fl_Widget& editor, std::string family)
            : editor_(editor), family_(std::move(family)) {}
        std::vector<int> line_starts() const override;
        std::optional<Box> character(int offset) const override;
        std::string family() const override { return family_; }

      private:
        Fl_Widget& editor_;
        std::string family_;
    };

    bool window_active() const;
    void ask();
    void follow_probe();
    void follow_watcher();
    void unpublish();
    static void watcher_ready(int fd, void* self);
    void probe_done();
    void publish(const std::string& bus);
    void say(const std::string& what) const;
    static void probe_ready(int fd, void* self);
    static void give_up(void* self);

    FormView& form_;
    Runner deliver_, run_;
    std::function<Fl_Widget*(const Control&)> widget_of_;
    std::function<Control*(const Fl_Widget*)> control_of_;
    std::string application_;
    ReportDialog* dialog_ = nullptr;
    bool started_ = false;
    bool forced_ = false;
    std::string session_, given_bus_, published_bus_;
    std::unique_ptr<a11ybus::Probe> probe_;
    int probe_fd_ = -1;
    bool probe_given_up_ = false;
    bool ask_again_ = false;  // the session changed while the question was on its way
    std::unique_ptr<a11ybus::Probe> watcher_;  // the session's word when the setting changes
    int watcher_fd_ = -1;
    std::unique_ptr<accessible::Tree> tree_;
    std::vector<std::unique_ptr<EditorLayout>> layouts_;
    std::unique_ptr<atk::Adapter> adapter_;
    std::map<int, std::unique_ptr<std::function<void()>>> watched_;
    std::function<void()> wake_;
    struct LastKey {
        unsigned long serial = 0;
        int type = 0;
        unsigned keycode = 0;
        unsigned long time = 0;
        bool taken = false;
    } last_key_;
    std::map<unsigned, bool> pressed_taken_;  // keycode -> its press was taken
    const EventsWindow* events_ = nullptr;
};

}  // namespace forms::fltk
