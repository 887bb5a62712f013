#include "x_server.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <utility>

namespace xvfb {

std::string to_string(const Rgb& c) {
    // Appended: GCC 12 warns (wrongly) of overlapping copies when a text is put in front.
    std::string text = "(";
    text += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
    return text;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto until = Clock::now() + timeout;
    while (true) {
        if (condition()) return true;
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(20ms);
    }
}

// --- Child --------------------------------------------------------------------------------

namespace {

pid_t start(const std::vector<std::string>& argv, const std::string& display, Output output,
            int* capture_fd) {
    int pipe_fds[2] = {-1, -1};
    if (output == Output::Capture && pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        setpgid(0, 0);
        if (output == Output::Capture) {
            dup2(pipe_fds[1], STDERR_FILENO);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        } else if (output == Output::Discard) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(null);
        }
        if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    if (output == Output::Capture) {
        close(pipe_fds[1]);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        *capture_fd = pipe_fds[0];
    }
    return pid;
}

// A process of its own that outlives the test to end what the test started: told of each
// child's process group through a pipe that only the test holds open, it stops every group it
// still knows of when the pipe ends, which it does however the test ends (a crash, a kill at a
// timeout, an interrupt). Started by the first child, before the test has threads of its own.
class Reaper {
  public:
    static Reaper& get() {
        static Reaper reaper;
        return reaper;
    }
    void watch(pid_t group) { tell('+', group); }
    void forget(pid_t group) { tell('-', group); }

  private:
    Reaper() {
        int fds[2];
        if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
        const pid_t pid = fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            dup2(fds[0], STDIN_FILENO);
            // Nothing else of the test's: its X connections and pipes end with it alone.
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            close(STDOUT_FILENO);
            setpgid(0, 0);
            signal(SIGINT, SIG_IGN);
            signal(SIGHUP, SIG_IGN);
            signal(SIGTERM, SIG_IGN);
            serve();
        }
        close(fds[0]);
        fcntl(fds[1], F_SETFD, FD_CLOEXEC);
        out_ = fds[1];
    }

    void tell(char what, pid_t group) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%c%d\n", what, static_cast<int>(group));
        [[maybe_unused]] const ssize_t written = write(out_, line, static_cast<std::size_t>(n));
    }

    // The reaper's whole life: system calls only, no allocation (it was forked).
    [[noreturn]] static void serve() {
        pid_t groups[512] = {};
        char line[32];
        std::size_t used = 0;
        char c = 0;
        while (read(STDIN_FILENO, &c, 1) == 1) {
            if (c != '\n') {
                if (used + 1 < sizeof line) line[used++] = c;
                continue;
            }
            line[used] = '\0';
            used = 0;
            const pid_t group = static_cast<pid_t>(std::atoi(line + 1));
            for (pid_t& slot : groups) {
                if (line[0] == '+' && slot == 0) {
                    slot = group;
                    break;
                }
                if (line[0] == '-' && slot == group) {
                    slot = 0;
                    break;
                }
            }
        }
        for (const pid_t group : groups) {
            if (group > 0) kill(-group, SIGTERM);
        }
        // Two seconds to end on their own, then no choice.
        for (int i = 0; i < 100; ++i) {
            bool left = false;
            for (const pid_t group : groups) left = left || (group > 0 && kill(-group, 0) == 0);
            if (!left) break;
            usleep(20000);
        }
        for (const pid_t group : groups) {
            if (group > 0) kill(-group, SIGKILL);
        }
        _exit(0);
    }

    int out_ = -1;
};

}  // namespace

Child Child::spawn(const std::vector<std::string>& argv, const std::string& display,
                   Output output) {
    Reaper& reaper = Reaper::get();
    Child child;
    child.pid_ = start(argv, display, output, &child.stderr_fd_);
    reaper.watch(child.pid_);
    return child;
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = std::exchange(other.pid_, -1);
        stderr_fd_ = std::exchange(other.stderr_fd_, -1);
        status_ = other.status_;
        stderr_ = std::move(other.stderr_);
    }
    return *this;
}

Child::~Child() { stop(); }

bool Child::running() {
    if (pid_ < 0 || status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        return false;
    }
    return true;
}

std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
    eventually([&] { return !running(); }, timeout);
    return status_;
}

void Child::stop() {
    if (pid_ < 0) return;
    if (running()) {
        kill(-pid_, SIGTERM);
        if (!wait(2000ms)) {
            kill(-pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            status_ = status;
        }
    }
    kill(-pid_, SIGKILL);  // whatever the group started and left behind
    Reaper::get().forget(pid_);
    stderr_text();
    if (stderr_fd_ >= 0) close(stderr_fd_);
    stderr_fd_ = -1;
    pid_ = -1;
}

std::string Child::stderr_text() {
    if (stderr_fd_ >= 0) {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = read(stderr_fd_, buffer, sizeof buffer)) > 0) stderr_.append(buffer, n);
    }
    return stderr_;
}

bool run(const std::vector<std::string>& argv, const std::string& display) {
    Child child = Child::spawn(argv, display);
    // xdotool typing a long text on a loaded machine takes a while.
    const auto status = child.wait(60000ms);
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// --- Screenshot ---------------------------------------------------------------------------

Rgb Screenshot::at(int sx, int sy) const {
    const int lx = sx - x, ly = sy - y;
    if (lx < 0 || ly < 0 || lx >= width || ly >= height) return {-1, -1, -1};
    const std::uint32_t p = pixels[static_cast<std::size_t>(ly) * width + lx];
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
            static_cast<int>(p & 0xFF)};
}

std::vector<std::uint32_t> Screenshot::region(int sx, int sy, int w, int h) const {
    std::vector<std::uint32_t> out;
    out.reserve(static_cast<std::size_t>(std::max(0, w * h)));
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const Rgb c = at(sx + i, sy + j);
            out.push_back(static_cast<std::uint32_t>((c.r << 16) | (c.g << 8) | c.b));
        }
    }
    return out;
}

bool Screenshot::save_png(const std::string& path) const {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int j = 0; j < height; ++j) {
        std::memcpy(data + static_cast<std::size_t>(j) * stride,
                    &pixels[static_cast<std::size_t>(j) * width], width * 4);
    }
    cairo_surface_mark_dirty(surface);
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

// --- XServer -----------------------------------------------------------------------------

namespace {

// Windows come and go while the tests look at them; a vanished one is not an error here.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

std::string read_display_number(int fd) {
    std::string text;
    const auto until = Clock::now() + 10s;
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c = 0;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return text;
        text += c;
    }
    throw std::runtime_error("Xvfb did not report its display");
}

}  // namespace

XServer::XServer(bool window_manager, int dpi, int depth) {
    XSetErrorHandler(ignore_errors);
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    server_ = Child::spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "1024x768x" + std::to_string(depth), "-dpi", std::to_string(dpi),
                            "-nolisten", "tcp", "-noreset"},
                           "", Output::Discard);
    close(fds[1]);
    std::string number;
    try {
        number = read_display_number(fds[0]);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
    display_name_ = ":" + number;
    display_ = XOpenDisplay(display_name_.c_str());
    listener_ = XOpenDisplay(display_name_.c_str());
    if (display_ == nullptr || listener_ == nullptr) {
        throw std::runtime_error("cannot connect to " + display_name_);
    }
    int opcode = 0, error_base = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(listener_, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        throw std::runtime_error("the X server has no XKB");
    }
    XkbSelectEvents(listener_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    // A key is pressed and let go as one request after the other; on a loaded machine the
    // second may come late enough for the server to repeat the key.
    XAutoRepeatOff(listener_);
    XSelectInput(listener_, DefaultRootWindow(listener_), SubstructureNotifyMask);
    XSync(listener_, False);

    if (window_manager) {
        window_manager_ = Child::spawn({"openbox"}, display_name_, Output::Discard);
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        const bool ready = eventually([&] {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False,
                               AnyPropertyType, &type, &format, &items, &after, &data);
            if (data != nullptr) XFree(data);
            return items > 0;
        });
        if (!ready) throw std::runtime_error("openbox did not start");
        // It announces itself before it takes requests, and a window mapped in between is never
        // managed: map one of ours until it gets a frame.
        const ::Window root = DefaultRootWindow(display_);
        const ::Window probe = XCreateSimpleWindow(display_, root, 0, 0, 8, 8, 0, 0, 0);
        const auto framed = [&] {
            ::Window parent = 0, probe_root = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree(display_, probe, &probe_root, &parent, &children, &count);
            if (children != nullptr) XFree(children);
            return parent != 0 && parent != root;
        };
        bool framing = false;
        for (int attempt = 0; attempt < 50 && !framing; ++attempt) {
            XMapWindow(display_, probe);
            XFlush(display_);
            framing = eventually(framed, 200ms);
            if (!framing) XUnmapWindow(display_, probe);
        }
        XDestroyWindow(display_, probe);
        XSync(display_, False);
        if (!framing) throw std::runtime_error("openbox does not manage windows");
    }
}

void XServer::stop_answering() {
    XSync(display_, False);
    XSync(listener_, False);
    kill(server_.pid(), SIGSTOP);
}

void XServer::answer_again() { kill(server_.pid(), SIGCONT); }

XServer::~XServer() {
    // Closing a connection waits on the server's answer.
    if (server_.pid() > 0) kill(server_.pid(), SIGCONT);
    if (listener_ != nullptr) XCloseDisplay(listener_);
    if (display_ != nullptr) XCloseDisplay(display_);
    window_manager_.stop();
    server_.stop();
}

std::string XServer::window_name(::Window window) {
    char* name = nullptr;
    std::string result;
    if (XFetchName(display_, window, &name) && name != nullptr) result = name;
    if (name != nullptr) XFree(name);
    return result;
}

std::string XServer::window_class(::Window window) {
    XClassHint hint{};
    std::string result;
    if (XGetClassHint(display_, window, &hint)) {
        if (hint.res_class != nullptr) result = hint.res_class;
        if (hint.res_name != nullptr) XFree(hint.res_name);
        if (hint.res_class != nullptr) XFree(hint.res_class);
    }
    return result;
}

std::vector<XServer::Icon> XServer::window_icons(::Window window) {
    std::vector<Icon> icons;
    const Atom property = XInternAtom(display_, "_NET_WM_ICON", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 1 << 20, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
        return icons;
    }
    // Width, height, then width x height ARGB pixels, one icon after another; Xlib hands
    // 32-bit items over as longs.
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    for (unsigned long at = 0; at + 2 <= count;) {
        Icon icon{static_cast<int>(items[at]), static_cast<int>(items[at + 1]), {}};
        at += 2;
        const unsigned long size = static_cast<unsigned long>(icon.width) * icon.height;
        if (size > count - at) break;
        for (unsigned long i = 0; i < size; ++i) {
            icon.argb.push_back(static_cast<std::uint32_t>(items[at + i]));
        }
        at += size;
        icons.push_back(std::move(icon));
    }
    XFree(data);
    return icons;
}

std::optional<::Window> XServer::find_window(const std::string& name) {
    std::vector<::Window> pending = {DefaultRootWindow(display_)};
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        if (window != DefaultRootWindow(display_) && window_name(window) == name) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, window, &attributes) &&
                attributes.map_state == IsViewable) {
                return window;
            }
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr) XFree(children);
        }
    }
    return std::nullopt;
}

std::string XServer::describe_windows() {
    std::string text;
    std::vector<::Window> pending = {DefaultRootWindow(display_)};
    while (!pending.empty()) {
        const ::Window window = pending.back();
        pending.pop_back();
        if (const std::string name = window_name(window); !name.empty()) {
            XWindowAttributes attributes{};
            XGetWindowAttributes(display_, window, &attributes);
            text += "\"" + name + "\"" + (attributes.map_state == IsViewable ? "" : " (unmapped)") +
                    "; ";
        }
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, window, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr) XFree(children);
        }
    }
    if (text.empty()) text = "no named windows; ";
    return text + (window_manager_.pid() < 0   ? "no window manager"
                   : window_manager_.running() ? "the window manager runs"
                                               : "the window manager has ended");
}

std::optional<::Window> XServer::wait_for_window(const std::string& name,
                                                 std::chrono::milliseconds timeout) {
    std::optional<::Window> found;
    eventually([&] { return (found = find_window(name)).has_value(); }, timeout);
    return found;
}

XServer::Geometry XServer::geometry(::Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, window, &attributes);
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Screenshot XServer::screenshot() {
    const ::Window root = DefaultRootWindow(display_);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    Screenshot shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    XImage* image = XGetImage(display_, root, 0, 0, shot.width, shot.height, AllPlanes, ZPixmap);
    if (image == nullptr) throw std::runtime_error("cannot read the screen");
    shot.pixels.resize(static_cast<std::size_t>(shot.width) * shot.height);
    // A pixel of a colour-mapped screen is an index into its colour map.
    std::vector<std::uint32_t> colour_map;
    if (attributes.visual->c_class != TrueColor) {
        std::vector<XColor> cells(static_cast<std::size_t>(attributes.visual->map_entries));
        for (std::size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
        XQueryColors(display_, attributes.colormap, cells.data(), static_cast<int>(cells.size()));
        for (const XColor& cell : cells) {
            colour_map.push_back(static_cast<std::uint32_t>(
                ((cell.red >> 8) << 16) | ((cell.green >> 8) << 8) | (cell.blue >> 8)));
        }
    }
    for (int j = 0; j < shot.height; ++j) {
        for (int i = 0; i < shot.width; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            shot.pixels[static_cast<std::size_t>(j) * shot.width + i] =
                colour_map.empty() ? static_cast<std::uint32_t>(pixel & 0xFFFFFF)
                                   : colour_map.at(pixel);
        }
    }
    XDestroyImage(image);
    return shot;
}

void XServer::xdotool(std::vector<std::string> args) {
    // xdotool reads the text it types in its locale's encoding, and these texts are UTF-8
    // whatever locale the suite was started in (none is set on many build machines).
    args.insert(args.begin(), {"env", "LC_ALL=C.UTF-8", "xdotool"});
    if (!run(args, display_name_)) throw std::runtime_error("xdotool failed");
}

void XServer::click(int sx, int sy, int button) {
    xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "click", std::to_string(button)});
}
void XServer::wheel(int sx, int sy, int notches) {
    xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "click", "--repeat",
             std::to_string(notches < 0 ? -notches : notches), notches < 0 ? "4" : "5"});
}
void XServer::press(int sx, int sy) {
    xdotool({"mousemove", std::to_string(sx), std::to_string(sy), "mousedown", "1"});
}
void XServer::move(int sx, int sy) {
    xdotool({"mousemove", std::to_string(sx), std::to_string(sy)});
}
void XServer::release() { xdotool({"mouseup", "1"}); }
void XServer::key(const std::string& keys) { xdotool({"key", keys}); }
void XServer::key_down(const std::string& key) { xdotool({"keydown", key}); }
void XServer::key_up(const std::string& key) { xdotool({"keyup", key}); }
void XServer::auto_repeat(bool on) {
    if (on) {
        XAutoRepeatOn(listener_);
    } else {
        XAutoRepeatOff(listener_);
    }
    XSync(listener_, False);
}

void XServer::watch_keys(::Window window) {
    XSelectInput(listener_, window, KeyPressMask);
    XSync(listener_, False);
}

int XServer::key_presses(const std::string& keysym) {
    XSync(listener_, False);
    drain_events();
    const KeyCode code = XKeysymToKeycode(listener_, XStringToKeysym(keysym.c_str()));
    const auto found = key_presses_.find(code);
    return found != key_presses_.end() ? found->second : 0;
}
void XServer::type(const std::string& text) { xdotool({"type", "--delay", "10", text}); }

bool XServer::keyboard_goes_to(::Window window) {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot) {
        ::Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy,
                      &mask);
        focus = child;
    }
    // From the focus up to the root: is the window on the way (or, with a window manager, the
    // focus its frame's client)?
    for (::Window at = focus; at != None && at != DefaultRootWindow(display_);) {
        if (at == window) return true;
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display_, at, &root, &parent, &children, &count)) return false;
        if (children != nullptr) XFree(children);
        at = parent;
    }
    return false;
}

void XServer::keys(const std::vector<std::string>& keysyms) {
    std::vector<std::string> args = {"key", "--delay", "10"};
    args.insert(args.end(), keysyms.begin(), keysyms.end());
    xdotool(args);
}

void XServer::map_keys(const std::vector<std::string>& keysyms) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, min, max - min + 1, &per);
    std::size_t next = 0;
    for (int code = max; code >= min && next < keysyms.size(); --code) {
        bool free = true;
        for (int i = 0; i < per; ++i) free = free && map[(code - min) * per + i] == NoSymbol;
        if (!free) continue;
        KeySym sym = XStringToKeysym(keysyms[next].c_str());
        if (sym == NoSymbol) throw std::runtime_error("no keysym " + keysyms[next]);
        XChangeKeyboardMapping(display_, code, 1, &sym, 1);
        ++next;
    }
    XFree(map);
    XSync(display_, False);
    if (next < keysyms.size()) throw std::runtime_error("no free keycodes for the keysyms");
}

void XServer::request_close(::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
}

void XServer::drain_events() {
    while (XPending(listener_) > 0) {
        XEvent event{};
        XNextEvent(listener_, &event);
        if (event.type == xkb_event_base_) {
            const auto* xkb = reinterpret_cast<const XkbEvent*>(&event);
            if (xkb->any.xkb_type == XkbBellNotify) ++bells_;
        } else if (event.type == KeyPress) {
            ++key_presses_[event.xkey.keycode];
        } else if (event.type == MapNotify) {
            char* name = nullptr;
            if (XFetchName(listener_, event.xmap.window, &name) && name != nullptr) {
                mapped_.emplace_back(name);
            } else {
                mapped_.emplace_back();
            }
            if (name != nullptr) XFree(name);
        }
    }
}

int XServer::bells() {
    XSync(listener_, False);
    drain_events();
    return bells_;
}

std::vector<std::string> XServer::mapped_window_names() {
    XSync(listener_, False);
    drain_events();
    return mapped_;
}

}  // namespace xvfb
