// Label: a STATIC text, aligned and bordered as the label says; a click is the label's Click.
#include "forms/presentation/presentation.h"
#include "views/views.h"

namespace forms::win32 {

namespace {

DWORD alignment_style(const Control& label) {
    switch (presentation::alignment(label)) {
        case presentation::Alignment::Left:
            return SS_LEFT;
        case presentation::Alignment::Right:
            return SS_RIGHT;
        case presentation::Alignment::Centre:
            return SS_CENTER;
    }
    return SS_LEFT;
}

// Shared by look() and update(), so a label made with a border and one given it later end up with
// the same bits.
DWORD label_style(const Control& label) {
    return alignment_style(label) |
           (presentation::style_on(label, Prop::BorderStyle) ? WS_BORDER : 0);
}

class LabelView final : public View {
  public:
    using View::View;

    void update(Prop prop) override {
        if (prop != Prop::Alignment && prop != Prop::BorderStyle) return View::update(prop);
        LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
        // The old bits must go first: SS_LEFT is 0, so OR alone could not bring a right-aligned
        // label back to the left, and SS_CENTER (1) with SS_RIGHT (2) would give 3, SS_ICON.
        // SS_NOTIFY and SS_NOPREFIX lie outside the mask and survive.
        style &= ~static_cast<LONG_PTR>(SS_TYPEMASK | WS_BORDER);
        style |= label_style(control_);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, style);
        // WS_BORDER belongs to the window's frame, which is worked out again only on
        // SWP_FRAMECHANGED.
        SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void command(WORD code) override {
        if (code == STN_CLICKED && acting()) runtime().user_click(control_);
    }

  protected:
    Look look() const override {
        // Without SS_NOTIFY no STN_CLICKED would reach command(); SS_NOPREFIX shows an "&" in the
        // caption as it is.
        return {L"STATIC", SS_NOTIFY | SS_NOPREFIX | label_style(control_), 0,
                caption_of(control_)};
    }
};

}  // namespace

std::unique_ptr<View> make_label_view(Control& control, ViewHost& host) {
    return std::make_unique<LabelView>(control, host);
}

}  // namespace forms::win32
