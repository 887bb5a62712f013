// The forms runtime's backend on Win32: a top-level window of our own class, the platform's own
// controls for buttons, frames, labels, text and scroll bars, and child windows of our own,
// drawn through the GDI+ painter, for picture boxes, shapes and images.
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "forms/runtime.h"
#include "forms/win32/gdiplus_painter.h"

namespace forms::win32 {

class Win32Backend final : public Backend {
  public:
    explicit Win32Backend(std::string title);
    ~Win32Backend() override;

    double twips_per_pixel() const override;
    void window_created(Window& window) override;
    void show(Window& window) override;
    void property_changed(Control& control, Prop prop) override;
    void start_timer(Control& timer, long interval) override;
    void stop_timer(Control& timer) override;
    void focus_changed(Control& control) override;
    void beep() override;
    void report(const Report& report) override;
    int run_event_loop() override;
    void end(int status) override;

    // The window procedures' way back in.
    LRESULT form_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT picture_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT control_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                            UINT_PTR subclass);

  private:
    struct Fonts;
    HWND create_view(Control& control, HWND parent);
    void update(Control& control, Prop prop);
    void layout(Control& control);
    void layout_all();
    void apply_fonts();
    void show_value(Control& control);
    void set_text(Control& control);
    LRESULT text_box_message(Control& box, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    // Gives the runtime what the user typed into a text box; refused text goes back.
    void text_edited(Control& box, DWORD selection_start, DWORD selection_end);
    // The key is the runtime's to answer; true when it did.
    bool key_down(const MSG& message);
    bool wheel(const MSG& message);
    void paint_picture(Control& control, HWND hwnd);
    void command(WPARAM wparam, LPARAM lparam);
    void scroll(WPARAM wparam, LPARAM lparam);
    LRESULT control_colour(HDC dc, HWND hwnd);
    HBRUSH brush(COLORREF colour);
    Control* control_of(HWND hwnd) const;
    HWND hwnd_of(const Control& control) const;
    Runtime& runtime() const { return window_->runtime(); }

    std::string title_;
    GdiplusSession gdiplus_;
    UINT dpi_ = 96;
    Window* window_ = nullptr;
    HWND form_ = nullptr;
    std::unordered_map<const Control*, HWND> views_;
    std::unordered_map<HWND, Control*> controls_;
    std::map<COLORREF, HBRUSH> brushes_;
    std::unique_ptr<Fonts> fonts_;
    // The images' pictures, drawn once per size and back colour.
    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const { DeleteObject(bitmap); }
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;
    struct Drawn {
        int width = 0, height = 0;
        COLORREF under = 0;
        Bitmap bitmap;
    };
    std::unordered_map<const Control*, Drawn> drawn_;
    std::map<Control*, long> pending_timers_;  // started before the window existed
    int wheel_delta_ = 0;
    int status_ = 0;
    bool ended_ = false;
    bool reported_ = false;
    Control* typing_ = nullptr;  // the text box whose typed text the runtime is taking
    unsigned texts_shown_ = 0;   // counts the texts the backend put into text boxes
    int quiet_ = 0;  // >0 while the backend itself changes a control: its notifications are ours
};

}  // namespace forms::win32
