// One window per control: each view makes its control's window (the platform's own control or
// one of ours), shows a changed value when told, answers the messages of its window and what the
// control tells its parent, and hands the user's actions to the runtime.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "forms/control.h"
#include "forms/placement.h"
#include "forms/runtime.h"

namespace forms::win32 {

class View;

// What the views share: the backend's window, fonts and brushes.
class ViewHost {
  public:
    virtual double twips_per_pixel() const = 0;
    // The GDI font of a definition's font at the window's DPI, kept by the host.
    virtual HFONT font(const Font& font) = 0;
    virtual HBRUSH brush(COLORREF colour) = 0;
    virtual HWND form() const = 0;
    virtual View* view_of(const Control& control) const = 0;
    // What a frame's children tell it: the window's to answer.
    virtual LRESULT form_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) = 0;
    // WM_GETOBJECT for a control's window: the accessibility adapter's object for it, or
    // nothing for the system's own.
    virtual std::optional<LRESULT> accessible_object(const Control& control, HWND hwnd,
                                                     WPARAM wparam, LPARAM lparam) = 0;
    // The program's name, for what a view says on standard error.
    virtual const std::string& program() const = 0;
    virtual bool ended() const = 0;

    // While the backend itself changes a control, the control's notifications are not the user's.
    bool quiet() const { return quiet_ > 0; }
    class Hush {
      public:
        explicit Hush(ViewHost& host) : host_(host) { ++host_.quiet_; }
        ~Hush() { --host_.quiet_; }
        Hush(const Hush&) = delete;
        Hush& operator=(const Hush&) = delete;

      private:
        ViewHost& host_;
    };

  protected:
    ~ViewHost() = default;

  private:
    int quiet_ = 0;
};

class View {
  public:
    View(Control& control, ViewHost& host) : control_(control), host_(host) {}
    virtual ~View() = default;
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Control& control() const { return control_; }
    HWND hwnd() const { return hwnd_; }

    // Makes the control's window inside `parent`, once, in its place and with its font.
    void create(HWND parent);
    // Moves the window to the control's stored place at the window's scale, with `flags` added
    // to the move's; the place it moved to.
    PixelRect place(UINT flags = 0);
    // Shows the stored value of one property.
    virtual void update(Prop prop);
    // Shows the values the window was made without (a value, a text), once it is made.
    virtual void show_values() {}
    // The window's scale changed: the control is given its font at the new scale (the old font
    // stays alive until every control has its new one) and drawn again.
    virtual void rescaled();
    // The colour of the control's container changed: what shows it is painted again.
    virtual void container_colour_changed() {}
    // A key that acts on its release holds the control down, or no longer does: a button shows
    // its own pushed look, as when the mouse holds it.
    virtual void held_down(bool /*down*/) {}

    // A message to the control's own window.
    LRESULT message(UINT message, WPARAM wparam, LPARAM lparam);
    // What the control tells its parent: a WM_COMMAND code, a WM_HSCROLL request (its wparam),
    // WM_CTLCOLOR*.
    virtual void command(WORD /*code*/) {}
    virtual void scroll(WPARAM /*request*/) {}
    virtual LRESULT colour(HDC dc);

  protected:
    struct Look {
        const wchar_t* window_class = nullptr;
        DWORD style = 0;
        DWORD ex_style = 0;
        std::wstring caption;
    };
    // The window the control is made as.
    virtual Look look() const = 0;
    // What the window needs once it is made.
    virtual void created() {}
    // The kind's own answer to a message of its window; nothing: the window's default answer.
    virtual std::optional<LRESULT> own_message(UINT /*message*/, WPARAM, LPARAM) {
        return std::nullopt;
    }
    // The window's default answer: the platform control's own, or DefWindowProc for ours.
    virtual LRESULT pass(UINT message, WPARAM wparam, LPARAM lparam);
    // Whether the window is the platform's own control (subclassed) rather than ours.
    virtual bool native() const { return true; }

    void keep_leave_tracking_only();

    Runtime& runtime() const { return control_.window().runtime(); }
    bool acting() const { return !host_.ended() && !host_.quiet(); }
    void apply_font(bool redraw = true);

    Control& control_;
    ViewHost& host_;
    HWND hwnd_ = nullptr;

  private:
    friend LRESULT CALLBACK control_procedure(HWND, UINT, WPARAM, LPARAM);
    // The platform control's own window procedure, under ours.
    WNDPROC original_ = nullptr;
};

// The view of each kind of control that shows on the window; none for the form, whose window
// is the backend's, nor for a timer.
std::unique_ptr<View> make_view(Control& control, ViewHost& host);

// Helpers the views share.
bool visible(const Control& control);
std::wstring caption_of(const Control& control);
// The control's colour of `prop`, or the system's for a control without it.
COLORREF colour_of(const Control& control, Prop prop, int system_colour);

}  // namespace forms::win32
