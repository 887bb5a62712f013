// A private X display for real-window tests: its own Xvfb, optionally a window manager, the
// program under test as a child process, and the means to look at and drive its window.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace xvfb {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::string to_string(const Rgb& colour);

// Polls until the condition holds or the time is up; true when it held.
// The deadline is generous: it only bounds a failing test, and a loaded machine is slow.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds timeout = 15000ms);

// What becomes of a child's output: the test's own, nowhere, or kept for stderr_text().
enum class Output { Inherit, Discard, Capture };

// A child process in its own process group, so that stopping it stops what it started.
class Child {
  public:
    Child() = default;
    // Starts argv[0] (a path, or a name found on PATH) with DISPLAY set when display is given.
    static Child spawn(const std::vector<std::string>& argv, const std::string& display,
                       Output output = Output::Inherit);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    pid_t pid() const { return pid_; }
    bool running();
    // Waits for the end; the wait status (as from waitpid) when it ended in time.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // Stops the whole process group and reaps the child.
    void stop();
    std::string stderr_text();

  private:
    pid_t pid_ = -1;
    int stderr_fd_ = -1;
    std::optional<int> status_;
    std::string stderr_;
};

// Runs a command to its end (xdotool and the like); false when it failed.
bool run(const std::vector<std::string>& argv, const std::string& display);

struct Screenshot {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row

    // At absolute screen coordinates.
    Rgb at(int sx, int sy) const;
    // The pixels of a rectangle, for comparing two renderings of the same place.
    std::vector<std::uint32_t> region(int sx, int sy, int w, int h) const;
    bool save_png(const std::string& path) const;
};

class XServer {
  public:
    // Starts Xvfb on a free display (1024x768, 24 bits deep and at 96 DPI unless told) and,
    // when asked, openbox on it. At 8 bits the screen's default visual is PseudoColor.
    explicit XServer(bool window_manager, int dpi = 96, int depth = 24);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display_name() const { return display_name_; }
    Display* display() const { return display_; }

    // Stops the server with SIGSTOP: it keeps its connections and answers none of them. The
    // server goes on again when this server object ends.
    void stop_answering();
    void answer_again();

    // The viewable top-level client window with this WM_NAME, if any.
    std::optional<::Window> find_window(const std::string& name);
    std::optional<::Window> wait_for_window(const std::string& name,
                                            std::chrono::milliseconds timeout = 30000ms);
    std::string window_name(::Window window);
    // Every named window and whether it is viewable, and the window manager's state, for
    // messages when a window is missing.
    std::string describe_windows();
    std::string window_class(::Window window);
    // The window's icons as the window manager reads them (_NET_WM_ICON).
    struct Icon {
        int width = 0;
        int height = 0;
        std::vector<std::uint32_t> argb;  // row by row
    };
    std::vector<Icon> window_icons(::Window window);
    // The client area's size and its top-left corner on the screen.
    struct Geometry {
        int x, y, width, height;
    };
    Geometry geometry(::Window window);

    Screenshot screenshot();

    // Input through the XTEST extension, as a user's; the server takes it in order. (No --sync:
    // xdotool would wait for ever for a pointer that is already where it is sent.)
    void click(int sx, int sy, int button = 1);
    void press(int sx, int sy);
    void move(int sx, int sy);
    void release();
    // Notches of the mouse wheel at a point; positive: down.
    void wheel(int sx, int sy, int notches);
    void key(const std::string& keys);  // xdotool key names: "Tab", "shift+Tab", "space"
    // A key held down, and let go; held down again before it is let go, it comes as a repeat.
    void key_down(const std::string& key);
    void key_up(const std::string& key);
    // The server's own repeats of a held key, off from the start.
    void auto_repeat(bool on);
    // Counts the presses of each key that reach the window from now on, repeats included.
    void watch_keys(::Window window);
    int key_presses(const std::string& keysym);
    void keys(const std::vector<std::string>& keysyms);  // one after another, as typed
    // Gives each keysym (by name: "Multi_key", "Cyrillic_zhe", "U4E2D") a free keycode of its
    // own, so that typing it needs no key remapped while the program reads it.
    void map_keys(const std::vector<std::string>& keysyms);
    void type(const std::string& text);

    // Whether a key pressed now goes to this window or one inside it: it has the input focus,
    // or, where the keyboard follows the pointer (no window manager), the pointer is over it.
    bool keyboard_goes_to(::Window window);

    // The window manager's close request: WM_DELETE_WINDOW.
    void request_close(::Window window);

    // Rings of the X bell since the server started, counted through XKB.
    int bells();

    // Names of the top-level windows mapped since the server started; only without a window
    // manager, which would map its frames instead.
    std::vector<std::string> mapped_window_names();

  private:
    void xdotool(std::vector<std::string> args);
    void drain_events();

    Child server_;
    Child window_manager_;
    std::string display_name_;
    Display* display_ = nullptr;   // for looking at windows
    Display* listener_ = nullptr;  // bells and map notifications
    int xkb_event_base_ = 0;
    int bells_ = 0;
    std::map<unsigned, int> key_presses_;  // by keycode
    std::vector<std::string> mapped_;
};

}  // namespace xvfb
