// The window's accessible tree on MSAA: each control's window answers WM_GETOBJECT with an
// IAccessible read from the runtime's tree (name, role, states, value, description, default
// action), delegating what the window itself knows (place, parent, children) to the system's
// own object for it; the tree's changes go out as WinEvents. Announcements are the name of one
// small label of ours, whose change is sent as a name change and a live-region change.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "forms/accessible.h"
#include "forms/control.h"

namespace forms::win32 {

class Accessibility final : private accessible::Listener {
  public:
    // `window_of` gives a control's window, or nullptr for one without (the form, a timer).
    Accessibility(Window& window, HWND form, std::function<HWND(const Control&)> window_of);
    ~Accessibility() override;
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // The answer to WM_GETOBJECT for `control`'s window; nothing for what is not ours to answer.
    std::optional<LRESULT> object_for(const Control& control, HWND hwnd, WPARAM wparam,
                                      LPARAM lparam);
    void window_activated(bool active) { tree_->window_activated(active); }
    // The window of the announcements' label, for tests and the window's own messages.
    HWND announcer() const { return announcer_; }

    // Shared with the objects handed out, which a client may keep after the window is gone.
    struct Shared;

  private:
    void notify(const accessible::Notification& notification) override;

    std::unique_ptr<accessible::Tree> tree_;
    std::function<HWND(const Control&)> window_of_;
    std::shared_ptr<Shared> shared_;
    std::weak_ptr<Shared> announcer_shared_;  // the label's window reads it while it exists
    HWND announcer_ = nullptr;
    bool com_ = false;
};

}  // namespace forms::win32
