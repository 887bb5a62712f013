#include "forms/schema.h"

#include <array>

#include "forms/kind.h"

namespace forms {
namespace {

constexpr std::array prop_names{
    std::pair{Prop::Caption, "Caption"},
    std::pair{Prop::Left, "Left"},
    std::pair{Prop::Top, "Top"},
    std::pair{Prop::Width, "Width"},
    std::pair{Prop::Height, "Height"},
    std::pair{Prop::ClientLeft, "ClientLeft"},
    std::pair{Prop::ClientTop, "ClientTop"},
    std::pair{Prop::ClientWidth, "ClientWidth"},
    std::pair{Prop::ClientHeight, "ClientHeight"},
    std::pair{Prop::TabIndex, "TabIndex"},
    std::pair{Prop::Font, "Font"},
    std::pair{Prop::BackColor, "BackColor"},
    std::pair{Prop::ForeColor, "ForeColor"},
    std::pair{Prop::FillColor, "FillColor"},
    std::pair{Prop::FillStyle, "FillStyle"},
    std::pair{Prop::BorderColor, "BorderColor"},
    std::pair{Prop::BorderStyle, "BorderStyle"},
    std::pair{Prop::BackStyle, "BackStyle"},
    std::pair{Prop::Visible, "Visible"},
    std::pair{Prop::Enabled, "Enabled"},
    std::pair{Prop::Value, "Value"},
    std::pair{Prop::Interval, "Interval"},
    std::pair{Prop::ScaleMode, "ScaleMode"},
    std::pair{Prop::ScaleWidth, "ScaleWidth"},
    std::pair{Prop::ScaleHeight, "ScaleHeight"},
    std::pair{Prop::Shape, "Shape"},
    std::pair{Prop::Min, "Min"},
    std::pair{Prop::Max, "Max"},
    std::pair{Prop::SmallChange, "SmallChange"},
    std::pair{Prop::LargeChange, "LargeChange"},
    std::pair{Prop::Alignment, "Alignment"},
    std::pair{Prop::Text, "Text"},
    std::pair{Prop::MultiLine, "MultiLine"},
    std::pair{Prop::ScrollBars, "ScrollBars"},
    std::pair{Prop::Picture, "Picture"},
    std::pair{Prop::Stretch, "Stretch"},
};

constexpr std::array event_names{
    std::pair{Event::Load, "Load"},     std::pair{Event::Click, "Click"},
    std::pair{Event::Timer, "Timer"},   std::pair{Event::Change, "Change"},
    std::pair{Event::Scroll, "Scroll"},
};

template <class Table, class Key>
std::string_view name_in(const Table& table, Key key) {
    for (const auto& [k, name] : table) {
        if (k == key) return name;
    }
    return "?";
}

template <class Table>
auto key_in(const Table& table, std::string_view name)
    -> std::optional<typename Table::value_type::first_type> {
    for (const auto& [k, n] : table) {
        if (name == n) return k;
    }
    return std::nullopt;
}

}  // namespace

std::string_view kind_name(Kind kind) { return control_kind(kind).name(); }
std::optional<Kind> kind_from_name(std::string_view name) {
    for (const ControlKind* kind : control_kinds()) {
        if (kind->name() == name) return kind->kind();
    }
    return std::nullopt;
}
std::string_view prop_name(Prop prop) { return name_in(prop_names, prop); }
std::optional<Prop> prop_from_name(std::string_view name) { return key_in(prop_names, name); }
std::string_view event_name(Event event) { return name_in(event_names, event); }
std::optional<Event> event_from_name(std::string_view name) { return key_in(event_names, name); }

std::span<const PropertyInfo> properties_of(Kind kind) { return control_kind(kind).properties(); }
const PropertyInfo* find_property(Kind kind, Prop prop) {
    return control_kind(kind).property(prop);
}
bool raises(Kind kind, Event event) { return control_kind(kind).raises(event); }
bool can_contain(Kind kind) { return control_kind(kind).contains(); }
bool can_take_focus(Kind kind) { return control_kind(kind).focus() != Focus::Never; }

}  // namespace forms
