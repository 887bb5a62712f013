// TextBox: free text that the user types, at most kTextBoxCapacity bytes (more is refused with
// the beep); each change of the text raises Change.
#include "forms/control.h"
#include "forms/schema.h"
#include "kinds.h"

namespace forms::kinds {
namespace {

class TextBox final : public ControlKind {
  public:
    TextBox()
        : ControlKind({
              .kind = Kind::TextBox,
              .name = "TextBox",
              .properties = on_screen({
                  {Prop::Text, Type::String, std::string{}},
                  tab_index(),
                  font(),
                  colour(Prop::BackColor, white),
                  colour(Prop::ForeColor, black),
                  boolean(Prop::MultiLine, False),
                  integer(Prop::ScrollBars, 0, 0, 3),
              }),
              .events = {Event::Change},
              .focus = Focus::Tab,
              .role = accessible::Role::Text,
          }) {}

    // Every key but Tab is typing; Tab and Shift+Tab leave the box as they leave any control.
    bool edits_text() const override { return true; }

    void states(const Control& box, accessible::States& s) const override {
        const bool multi = box.boolean(Prop::MultiLine);
        s.set(accessible::State::Editable)
            .set(accessible::State::MultiLine, multi)
            .set(accessible::State::SingleLine, !multi);
    }

    std::optional<std::string> text(const Control& box) const override {
        return box.string(Prop::Text);
    }

    void accessible_changes(const Control& box, Prop prop, const Value&,
                            std::vector<accessible::Change>& out) const override {
        using accessible::Change;
        if (prop == Prop::Text) out.push_back({Change::What::Text});
        if (prop == Prop::MultiLine) {
            const bool multi = box.boolean(Prop::MultiLine);
            out.push_back({Change::What::State, accessible::State::MultiLine, multi});
            out.push_back({Change::What::State, accessible::State::SingleLine, !multi});
        }
    }

    void input(KindContext& context, Control& box, const Input& input) const override {
        if (input.what != Input::What::Type) return;
        if (input.text.size() > kTextBoxCapacity) return context.beep();
        // Text may come from elsewhere than the box (assistive technology): the backend is told,
        // and shows it unless it shows it already.
        context.set_unchecked(box, Prop::Text, input.text);
        context.raise(box, Event::Change);
    }
};

}  // namespace

const ControlKind& text_box() {
    static const TextBox kind;
    return kind;
}

}  // namespace forms::kinds
