// The runtime's accessible tree (forms/accessible.h), the one the desktop publishes to screen
// readers, handed to the page: each control's role, name, states and relations, and the order
// in which a reader meets them. The page (js/page.js) turns them into the elements' roles and
// ARIA attributes, so that the page and the desktop can never tell a reader different things;
// the order is the tree's own, followed as controls show, hide and move.
#pragma once

#include <functional>
#include <memory>

#include "forms/accessible.h"

namespace forms::web {

class AccessiblePage final : public accessible::Listener {
  public:
    // `id_of` gives the page's number of a control.
    AccessiblePage(Window& window, std::function<int(const Control&)> id_of);
    ~AccessiblePage() override;
    AccessiblePage(const AccessiblePage&) = delete;
    AccessiblePage& operator=(const AccessiblePage&) = delete;

    void notify(const accessible::Notification& notification) override;

  private:
    void send(const Control& control);
    void send_order(const Control& container);
    // The control's element before its next sibling's in the tree's order (`index`: its own).
    void place(const Control& control, int index);

    std::unique_ptr<accessible::Tree> tree_;
    std::function<int(const Control&)> id_of_;
};

}  // namespace forms::web
