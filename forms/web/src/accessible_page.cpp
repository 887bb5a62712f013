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
EM_JS(void, forms_page_announce, (int window, const char* text), {
    formsPage.announce(window, UTF8ToString(text));
});
EM_JS(void, forms_page_reading_order, (int container, int child), {
    formsPage.readingOrder(container, child);
});
// clang-format on

namespace forms::web {

namespace {

using accessible::Bounds;

// Where a control comes in the reading order, compared first to last.
struct Place {
    int first = 0, second = 0, third = 0;
    Control* control = nullptr;
    bool operator<(const Place& other) const {
        if (first != other.first) return first < other.first;
        if (second != other.second) return second < other.second;
        return third < other.third;
    }
};

// A container holds a few controls: a plain insertion sort, stable, and smaller in the module
// than the library's sorts.
void sort_places(std::vector<Place>& places) {
    for (std::size_t i = 1; i < places.size(); ++i) {
        for (std::size_t j = i; j > 0 && places[j] < places[j - 1]; --j) {
            std::swap(places[j], places[j - 1]);
        }
    }
}

// Rows, then columns: a control whose top is above the middle of the row's first control is in
// that row; a row reads from the left. Ties keep the Tab order.
std::vector<Control*> reading_order(const accessible::Tree& tree,
                                    const std::vector<Control*>& children) {
    std::vector<Place> places;
    for (Control* c : children) {
        const int tab = c->has(Prop::TabIndex) ? c->integer(Prop::TabIndex) : 0;
        places.push_back({tree.bounds(*c).y, tab, 0, c});
    }
    sort_places(places);
    int row = 0;
    int middle = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Bounds b = tree.bounds(*places[i].control);
        if (i == 0 || b.y >= middle) {
            ++row;
            middle = b.y + std::max(1, b.height / 2);
        }
        places[i] = {row, b.x, places[i].second, places[i].control};
    }
    sort_places(places);
    std::vector<Control*> out;
    for (const Place& place : places) out.push_back(place.control);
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
        case W::Announcement:
            forms_page_announce(id_of_(*notification.control), notification.text.c_str());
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
