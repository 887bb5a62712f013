#include "forms/schema.h"

#include <algorithm>
#include <array>
#include <vector>

namespace forms {
namespace {

constexpr std::array kind_names{
    std::pair{Kind::Form, "Form"},
    std::pair{Kind::Frame, "Frame"},
    std::pair{Kind::OptionButton, "OptionButton"},
    std::pair{Kind::CommandButton, "CommandButton"},
    std::pair{Kind::Timer, "Timer"},
    std::pair{Kind::PictureBox, "PictureBox"},
    std::pair{Kind::Shape, "Shape"},
    std::pair{Kind::HScrollBar, "HScrollBar"},
    std::pair{Kind::Label, "Label"},
    std::pair{Kind::CheckBox, "CheckBox"},
    std::pair{Kind::TextBox, "TextBox"},
    std::pair{Kind::Image, "Image"},
};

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

// The classic control face and window background.
constexpr Colour control_grey{0x00C0C0C0};
constexpr Colour black{0x00000000};
constexpr Colour white{0x00FFFFFF};
constexpr double far = 1e7;  // twips: far beyond any screen, short of float trouble

using Specs = std::vector<PropertySpec>;

Specs place() {
    return {
        {Prop::Left, Type::Single, Single{0}, -far, far},
        {Prop::Top, Type::Single, Single{0}, -far, far},
        {Prop::Width, Type::Single, Single{0}, 0, far},
        {Prop::Height, Type::Single, Single{0}, 0, far},
    };
}

Specs with(Specs base, std::initializer_list<PropertySpec> more) {
    base.insert(base.end(), more);
    return base;
}

PropertySpec tab_index() { return {Prop::TabIndex, Type::Integer, Integer{0}, 0, 32767}; }
PropertySpec font() { return {Prop::Font, Type::Font, Font{"MS Sans Serif", 82500, 400}}; }
PropertySpec colour(Prop prop, Colour c) { return {prop, Type::Colour, c, 0, 0x00FFFFFF}; }
PropertySpec boolean(Prop prop, Boolean b) { return {prop, Type::Boolean, b}; }
PropertySpec caption() { return {Prop::Caption, Type::String, std::string{}}; }
PropertySpec integer(Prop prop, Integer def, double lo, double hi) {
    return {prop, Type::Integer, def, lo, hi};
}

const std::vector<std::pair<Kind, Specs>>& tables() {
    static const std::vector<std::pair<Kind, Specs>> all = [] {
        const Specs visible_control = {
            boolean(Prop::Visible, True),
            boolean(Prop::Enabled, True),
        };
        auto control = [&](std::initializer_list<PropertySpec> more) {
            Specs specs = place();
            specs.insert(specs.end(), visible_control.begin(), visible_control.end());
            return with(specs, more);
        };
        std::vector<std::pair<Kind, Specs>> t;
        t.emplace_back(Kind::Form, Specs{
                                       caption(),
                                       {Prop::ClientLeft, Type::Single, Single{0}, -far, far},
                                       {Prop::ClientTop, Type::Single, Single{0}, -far, far},
                                       {Prop::ClientWidth, Type::Single, Single{4800}, 0, far},
                                       {Prop::ClientHeight, Type::Single, Single{3600}, 0, far},
                                       colour(Prop::BackColor, control_grey),
                                       colour(Prop::ForeColor, black),
                                       integer(Prop::ScaleMode, 1, 0, 7),
                                   });
        t.emplace_back(Kind::Frame, control({caption(), tab_index(), font(),
                                             colour(Prop::BackColor, control_grey),
                                             colour(Prop::ForeColor, black)}));
        t.emplace_back(
            Kind::OptionButton,
            control({caption(), tab_index(), font(), colour(Prop::BackColor, control_grey),
                     colour(Prop::ForeColor, black), boolean(Prop::Value, False)}));
        t.emplace_back(Kind::CommandButton, control({caption(), tab_index(), font(),
                                                     colour(Prop::BackColor, control_grey),
                                                     colour(Prop::ForeColor, black)}));
        t.emplace_back(Kind::Timer, Specs{boolean(Prop::Enabled, True),
                                          {Prop::Interval, Type::Long, Long{0}, 0, 65535}});
        t.emplace_back(Kind::PictureBox,
                       control({tab_index(),
                                colour(Prop::BackColor, control_grey),
                                integer(Prop::BorderStyle, 1, 0, 1),
                                integer(Prop::ScaleMode, 1, 0, 7),
                                {Prop::ScaleWidth, Type::Single, Single{0}, 0, 0, false},
                                {Prop::ScaleHeight, Type::Single, Single{0}, 0, 0, false}}));
        t.emplace_back(Kind::Shape, with(place(), {
                                                      boolean(Prop::Visible, True),
                                                      integer(Prop::Shape, 0, 0, 5),
                                                      colour(Prop::BackColor, white),
                                                      integer(Prop::BackStyle, 0, 0, 1),
                                                      colour(Prop::FillColor, black),
                                                      integer(Prop::FillStyle, 1, 0, 7),
                                                      colour(Prop::BorderColor, black),
                                                      integer(Prop::BorderStyle, 1, 0, 6),
                                                  }));
        t.emplace_back(Kind::HScrollBar, control({tab_index(), integer(Prop::Min, 0, -32768, 32767),
                                                  integer(Prop::Max, 32767, -32768, 32767),
                                                  integer(Prop::SmallChange, 1, 1, 32767),
                                                  integer(Prop::LargeChange, 1, 1, 32767),
                                                  integer(Prop::Value, 0, -32768, 32767)}));
        t.emplace_back(
            Kind::Label,
            control({caption(), tab_index(), font(), colour(Prop::BackColor, control_grey),
                     colour(Prop::ForeColor, black), integer(Prop::BorderStyle, 0, 0, 1),
                     integer(Prop::Alignment, 0, 0, 2)}));
        t.emplace_back(
            Kind::CheckBox,
            control({caption(), tab_index(), font(), colour(Prop::BackColor, control_grey),
                     colour(Prop::ForeColor, black), integer(Prop::Value, 0, 0, 2)}));
        t.emplace_back(Kind::TextBox, control({{Prop::Text, Type::String, std::string{}},
                                               tab_index(),
                                               font(),
                                               colour(Prop::BackColor, white),
                                               colour(Prop::ForeColor, black),
                                               boolean(Prop::MultiLine, False),
                                               integer(Prop::ScrollBars, 0, 0, 3)}));
        t.emplace_back(Kind::Image, control({{Prop::Picture, Type::Picture, Picture{}},
                                             boolean(Prop::Stretch, False),
                                             integer(Prop::BorderStyle, 0, 0, 1)}));
        return t;
    }();
    return all;
}

}  // namespace

std::string_view kind_name(Kind kind) { return name_in(kind_names, kind); }
std::optional<Kind> kind_from_name(std::string_view name) { return key_in(kind_names, name); }
std::string_view prop_name(Prop prop) { return name_in(prop_names, prop); }
std::optional<Prop> prop_from_name(std::string_view name) { return key_in(prop_names, name); }
std::string_view event_name(Event event) { return name_in(event_names, event); }
std::optional<Event> event_from_name(std::string_view name) { return key_in(event_names, name); }

std::span<const PropertySpec> properties_of(Kind kind) {
    for (const auto& [k, specs] : tables()) {
        if (k == kind) return specs;
    }
    return {};
}

const PropertySpec* find_property(Kind kind, Prop prop) {
    for (const auto& spec : properties_of(kind)) {
        if (spec.prop == prop) return &spec;
    }
    return nullptr;
}

std::span<const Event> events_of(Kind kind) {
    static constexpr Event load_click[] = {Event::Load, Event::Click};
    static constexpr Event click[] = {Event::Click};
    static constexpr Event timer[] = {Event::Timer};
    static constexpr Event change[] = {Event::Change};
    static constexpr Event change_scroll[] = {Event::Change, Event::Scroll};
    switch (kind) {
        case Kind::Form:
            return load_click;
        case Kind::Frame:
        case Kind::OptionButton:
        case Kind::CommandButton:
        case Kind::PictureBox:
        case Kind::Label:
        case Kind::CheckBox:
        case Kind::Image:
            return click;
        case Kind::Timer:
            return timer;
        case Kind::TextBox:
            return change;
        case Kind::HScrollBar:
            return change_scroll;
        case Kind::Shape:
            return {};
    }
    return {};
}

bool raises(Kind kind, Event event) {
    const auto events = events_of(kind);
    return std::find(events.begin(), events.end(), event) != events.end();
}

bool can_contain(Kind kind) {
    return kind == Kind::Form || kind == Kind::Frame || kind == Kind::PictureBox;
}

bool can_take_focus(Kind kind) {
    switch (kind) {
        case Kind::OptionButton:
        case Kind::CommandButton:
        case Kind::CheckBox:
        case Kind::TextBox:
        case Kind::HScrollBar:
            return true;
        default:
            return false;
    }
}

}  // namespace forms
