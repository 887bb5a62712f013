// Every control kind, in the order of `enum class Kind`: one line per kind.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "forms/control.h"
#include "kinds.h"

namespace forms {
namespace {

const std::array<const ControlKind*, 12>& registry() {
    static const std::array<const ControlKind*, 12> all = [] {
        const std::array<const ControlKind*, 12> kinds{
            &kinds::form(),           &kinds::frame(),      &kinds::option_button(),
            &kinds::command_button(), &kinds::timer(),      &kinds::picture_box(),
            &kinds::shape(),          &kinds::scroll_bar(), &kinds::label(),
            &kinds::check_box(),      &kinds::text_box(),   &kinds::image(),
        };
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            if (static_cast<std::size_t>(kinds[i]->kind()) != i) {
                throw std::logic_error("the kinds' registry is out of the order of enum Kind");
            }
        }
        return kinds;
    }();
    return all;
}
static_assert(static_cast<std::size_t>(Kind::Image) + 1 == 12, "every Kind has its line above");

}  // namespace

const ControlKind& control_kind(Kind kind) { return *registry()[static_cast<std::size_t>(kind)]; }
const ControlKind& kind_of(const Control& control) { return control_kind(control.kind()); }
std::span<const ControlKind* const> control_kinds() { return registry(); }

const PropertyInfo* ControlKind::property(Prop prop) const {
    for (const PropertyInfo& info : d_.properties) {
        if (info.prop == prop) return &info;
    }
    return nullptr;
}

bool ControlKind::has_node(const Control& control) const {
    // A control with a place on the screen (a window's is its client area) has a node.
    if (property(Prop::Left) == nullptr && property(Prop::ClientWidth) == nullptr) return false;
    return d_.node_while_hidden || !control.has(Prop::Visible) || control.boolean(Prop::Visible);
}

bool ControlKind::raises(Event event) const {
    return std::find(d_.events.begin(), d_.events.end(), event) != d_.events.end();
}

void ControlKind::input(KindContext& context, Control& control, const Input& input) const {
    if (input.what == Input::What::Click && raises(Event::Click)) {
        context.raise(control, Event::Click);
    }
}

}  // namespace forms
