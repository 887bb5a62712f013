/*
 * Keeps the page's elements in step with the runtime's accessible tree. The constructor sends each
 * node's description and the order of its children, then listens to the tree; from then on
 * notify() sends a changed control again in full, moves an added one to its place, or passes an
 * announcement on. Controls cross to the page as the numbers that `id_of` gives, and texts as
 * UTF-8 that the page decodes during the call.
 */
#include "accessible_page.h"

#include <emscripten/emscripten.h>

#include <string>
#include <utility>

// clang-format off
EM_JS(void, forms_page_accessible, (int id, const char* role, const char* name,
                                    const char* states), {
    formsPage.accessible(id, UTF8ToString(role), UTF8ToString(name),
                         UTF8ToString(states).split(" ").filter(Boolean));
});
EM_JS(void, forms_page_relation, (int id, const char* kind, int target), {
    formsPage.relation(id, UTF8ToString(kind), target);
});
EM_JS(void, forms_page_announce, (int window, const char* text), {
    formsPage.announce(window, UTF8ToString(text));
});
// A `before` of -1 means that no sibling follows the child.
EM_JS(void, forms_page_reading_order, (int container, int child, int before), {
    formsPage.readingOrder(container, child, before);
});
// clang-format on

namespace forms::web {

AccessiblePage::AccessiblePage(Window& window, std::function<int(const Control&)> id_of)
    : tree_(accessible::make_tree(window)), id_of_(std::move(id_of)) {
    for (Control* control : tree_->nodes()) {
        send(*control);
        if (!tree_->children(*control).empty()) send_order(*control);
    }
    // Listening starts only after the whole tree has been sent, so that notifications are changes
    // to what the page already has.
    tree_->add_listener(*this);
}

// The listener is taken off while the tree still exists: tree_ is destroyed after this body.
AccessiblePage::~AccessiblePage() { tree_->remove_listener(*this); }

void AccessiblePage::notify(const accessible::Notification& notification) {
    using W = accessible::Notification::What;
    if (notification.control == nullptr) return;
    switch (notification.what) {
        case W::NameChanged:
        case W::StateChanged:
        case W::FocusGained:
        // The focus is resent as part of the control's full set of states, so the page needs no
        // call of its own for it.
        case W::FocusLost:
            send(*notification.control);
            break;
        case W::ChildAdded:
            // Shown later, or moved: it goes to its place in the tree's order.
            place(*notification.control, notification.offset);
            break;
        case W::Announcement:
            forms_page_announce(id_of_(*notification.control), notification.text.c_str());
            break;
        default:
            break;  // values, text and bounds the page's own elements show
    }
}

// Roles, states and relations go by the runtime's own names ("push button", "focusable",
// "labelled by"), so that the page restates none of its enumerations.
void AccessiblePage::send(const Control& control) {
    // The control must have a number already: the `id_of` that the web backend passes throws for a
    // control it does not know.
    const int id = id_of_(control);
    // Several words to a state's name ("multi line"): joined by dashes here, one word each.
    std::string states;
    const accessible::States has = tree_->states(control);
    for (const accessible::State state : accessible::all_states) {
        if (!has.has(state)) continue;
        // "multi line" goes out as "multi-line ". The page splits the list at spaces and drops the
        // empty piece that the last space leaves.
        for (const char c : accessible::state_name(state)) states += c == ' ' ? '-' : c;
        states += ' ';
    }
    // The names are copied into strings to have the terminating null that the page's decoding
    // needs; the temporaries last until the call returns.
    forms_page_accessible(id, std::string(accessible::role_name(tree_->role(control))).c_str(),
                          tree_->name(control).c_str(), states.c_str());
    for (const accessible::Relation& relation : tree_->relations(control)) {
        // A relation with several targets takes one call for each of them.
        for (const Control* target : relation.targets) {
            forms_page_relation(id, std::string(accessible::relation_name(relation.kind)).c_str(),
                                id_of_(*target));
        }
    }
}

void AccessiblePage::send_order(const Control& container) {
    for (const Control* child : tree_->children(container)) {
        // Sent first to last, each child goes in with none after it, which leaves them in the
        // tree's order.
        forms_page_reading_order(id_of_(container), id_of_(*child), -1);
    }
}

// For the children a, b and c, placing b (index 1) names c as the one to stand before; placing c
// (index 2) finds no next sibling and passes -1.
void AccessiblePage::place(const Control& control, int index) {
    const Control* container = tree_->parent(control);
    // A control with no parent in the tree has no siblings to be ordered among.
    if (container == nullptr) return;
    const auto siblings = tree_->children(*container);
    const auto next = static_cast<std::size_t>(index) + 1;
    forms_page_reading_order(id_of_(*container), id_of_(control),
                             next < siblings.size() ? id_of_(*siblings[next]) : -1);
}

}  // namespace forms::web
