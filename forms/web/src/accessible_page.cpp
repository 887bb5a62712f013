#include "accessible_page.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// clang-format off
EM_JS(void, forms_page_accessible, (int id, int role, const char* name, double states), {
    formsPage.accessible(id, role, UTF8ToString(name), states);
});
EM_JS(void, forms_page_relation, (int id, int kind, int target), {
    formsPage.relation(id, kind, target);
});
EM_JS(void, forms_page_reading_order, (int container, int child), {
    formsPage.readingOrder(container, child);
});
// clang-format on

namespace forms::web {

namespace {

using accessible::Bounds;

// Rows, then columns: a control whose top is above the middle of the row's first control is in
// that row; a row reads from the left. Ties keep the Tab order.
std::vector<Control*> reading_order(const accessible::Tree& tree, std::vector<Control*> children) {
    const auto tab = [](const Control* c) {
        return c->has(Prop::TabIndex) ? c->integer(Prop::TabIndex) : 0;
    };
    std::stable_sort(children.begin(), children.end(),
                     [&](Control* a, Control* b) { return tab(a) < tab(b); });
    std::stable_sort(children.begin(), children.end(),
                     [&](Control* a, Control* b) { return tree.bounds(*a).y < tree.bounds(*b).y; });
    std::vector<Control*> out;
    for (std::size_t start = 0; start < children.size();) {
        const Bounds first = tree.bounds(*children[start]);
        const int middle = first.y + std::max(1, first.height / 2);
        std::size_t end = start + 1;
        while (end < children.size() && tree.bounds(*children[end]).y < middle) ++end;
        std::vector<Control*> row(children.begin() + static_cast<long>(start),
                                  children.begin() + static_cast<long>(end));
        std::stable_sort(row.begin(), row.end(), [&](Control* a, Control* b) {
            return tree.bounds(*a).x < tree.bounds(*b).x;
        });
        out.insert(out.end(), row.begin(), row.end());
        start = end;
    }
    return out;
}

}  // namespace

AccessiblePage::AccessiblePage(Window& window, std::function<int(const Control&)> id_of)
    : tree_(accessible::make_tree(window)), id_of_(std::move(id_of)) {
    for (Control* control : tree_->nodes()) {
        send(*control);
        if (!tree_->children(*control).empty()) send_order(*control);
    }
    tree_->add_listener(*this);
}

AccessiblePage::~AccessiblePage() { tree_->remove_listener(*this); }

void AccessiblePage::notify(const accessible::Notification& notification) {
    using W = accessible::Notification::What;
    if (notification.control == nullptr) return;
    switch (notification.what) {
        case W::NameChanged:
        case W::StateChanged:
        case W::FocusGained:
        case W::FocusLost:
            send(*notification.control);
            break;
        default:
            break;  // values, text and bounds the page's own elements show
    }
}

void AccessiblePage::send(const Control& control) {
    const int id = id_of_(control);
    forms_page_accessible(id, static_cast<int>(tree_->role(control)), tree_->name(control).c_str(),
                          static_cast<double>(tree_->states(control).bits()));
    for (const accessible::Relation& relation : tree_->relations(control)) {
        for (const Control* target : relation.targets) {
            forms_page_relation(id, static_cast<int>(relation.kind), id_of_(*target));
        }
    }
}

void AccessiblePage::send_order(const Control& container) {
    for (const Control* child : reading_order(*tree_, tree_->children(container))) {
        forms_page_reading_order(id_of_(container), id_of_(*child));
    }
}

}  // namespace forms::web
