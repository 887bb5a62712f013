#include "selection_client.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace xvfb {

namespace {

constexpr std::size_t kPart = 8 * 1024;
constexpr std::size_t kTricklePart = 16;
constexpr auto kTrickleGap = std::chrono::milliseconds(250);

void wake(int fd) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = write(fd, &c, 1);
}

}  // namespace

SelectionOwner::SelectionOwner(const std::string& display_name) {
    display_ = XOpenDisplay(display_name.c_str());
    if (display_ == nullptr) throw std::runtime_error("cannot connect to " + display_name);
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
    targets_ = XInternAtom(display_, "TARGETS", False);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    incr_ = XInternAtom(display_, "INCR", False);
    XSync(display_, False);
    if (pipe(wake_) != 0) throw std::runtime_error("pipe failed");
    thread_ = std::thread([this] { serve(); });
}

SelectionOwner::~SelectionOwner() {
    stop_ = true;
    wake(wake_[1]);
    thread_.join();
    close(wake_[0]);
    close(wake_[1]);
    XCloseDisplay(display_);
}

void SelectionOwner::offer(const std::string& selection, std::string text, Transfer transfer) {
    std::unique_lock lock(mutex_);
    Command command;
    command.selection = selection;
    command.offer = {std::make_shared<const std::string>(std::move(text)), transfer};
    commands_.push_back(std::move(command));
    wake(wake_[1]);
    applied_.wait(lock, [&] { return commands_.empty(); });
}

void SelectionOwner::release() {
    std::unique_lock lock(mutex_);
    commands_.push_back({true, {}, {}});
    wake(wake_[1]);
    applied_.wait(lock, [&] { return commands_.empty(); });
}

void SelectionOwner::apply(const Command& command) {
    if (command.release) {
        for (const auto& [selection, offer] : offers_) {
            XSetSelectionOwner(display_, selection, None, CurrentTime);
        }
        offers_.clear();
    } else {
        const Atom selection = XInternAtom(display_, command.selection.c_str(), False);
        XSetSelectionOwner(display_, selection, window_, CurrentTime);
        offers_[selection] = command.offer;
    }
    XSync(display_, False);
}

void SelectionOwner::serve() {
    const int fd = ConnectionNumber(display_);
    while (!stop_) {
        {
            std::lock_guard lock(mutex_);
            for (const Command& command : commands_) apply(command);
            if (!commands_.empty()) {
                commands_.clear();
                applied_.notify_all();
            }
        }
        while (XPending(display_) > 0) {
            XEvent event{};
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest) {
                answer(event.xselectionrequest);
            } else if (event.type == SelectionClear) {
                offers_.erase(event.xselectionclear.selection);
            } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
                for (auto it = outgoing_.begin(); it != outgoing_.end(); ++it) {
                    if (it->requestor == event.xproperty.window &&
                        it->property == event.xproperty.atom) {
                        if (it->trickling) {
                            it->due = std::chrono::steady_clock::now() + kTrickleGap;
                            break;
                        }
                        send_next(*it);
                        if (it->sent > it->text->size() || it->sent >= it->stop_at) {
                            outgoing_.erase(it);
                        }
                        break;
                    }
                }
            }
        }
        send_due_trickles();
        XFlush(display_);
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        poll(fds, 2, 20);
        if (fds[1].revents & POLLIN) {
            char buffer[64];
            [[maybe_unused]] const ssize_t n = read(wake_[0], buffer, sizeof buffer);
        }
    }
}

void SelectionOwner::answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    const Atom property = request.property == None ? request.target : request.property;
    const auto found = offers_.find(request.selection);
    if (found != offers_.end()) {
        const Offer& offer = found->second;
        if (offer.transfer == Transfer::Silent) return;
        if (request.target == targets_) {
            const Atom list[] = {targets_, utf8_};
            XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 2);
            reply.property = property;
        } else if (offer.transfer == Transfer::Latin1Only) {
            if (request.target == XA_STRING) {
                const std::string& text = *offer.text;
                XChangeProperty(display_, request.requestor, property, XA_STRING, 8,
                                PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                reply.property = property;
            }
        } else if (request.target == utf8_ && offer.transfer == Transfer::NotText) {
            const long numbers[] = {1, 2, 3};
            XChangeProperty(display_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(numbers), 3);
            reply.property = property;
        } else if (request.target == utf8_) {
            const std::string& text = *offer.text;
            if (offer.transfer == Transfer::Whole) {
                XChangeProperty(display_, request.requestor, property, utf8_, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
            } else {
                XSelectInput(display_, request.requestor, PropertyChangeMask);
                const long announced =
                    offer.transfer == Transfer::Understated ? 100 : static_cast<long>(text.size());
                XChangeProperty(display_, request.requestor, property, incr_, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&announced), 1);
                const std::size_t stop_at =
                    offer.transfer == Transfer::Truncated ? text.size() / 2 : text.size() + 1;
                outgoing_.push_back({request.requestor, property, offer.text, 0, stop_at,
                                     offer.transfer == Transfer::Trickling, std::nullopt});
            }
            reply.property = property;
        }
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

// A trickle's part, due a while after the requestor took the last one: the next 16 bytes of the
// text, from its start again once it is all out.
void SelectionOwner::send_due_trickles() {
    const auto now = std::chrono::steady_clock::now();
    for (Outgoing& outgoing : outgoing_) {
        if (!outgoing.trickling || !outgoing.due || *outgoing.due > now) continue;
        outgoing.due.reset();
        const std::string& text = *outgoing.text;
        if (outgoing.sent >= text.size()) outgoing.sent = 0;
        const std::size_t size = std::min(kTricklePart, text.size() - outgoing.sent);
        XChangeProperty(display_, outgoing.requestor, outgoing.property, utf8_, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data() + outgoing.sent),
                        static_cast<int>(size));
        outgoing.sent += size;
    }
}

// The requestor deleted the last part: the next one, or the empty part that ends the text.
void SelectionOwner::send_next(Outgoing& outgoing) {
    const std::string& text = *outgoing.text;
    if (outgoing.sent >= outgoing.stop_at) return;
    const std::size_t size = std::min(kPart, text.size() - std::min(outgoing.sent, text.size()));
    XChangeProperty(display_, outgoing.requestor, outgoing.property, utf8_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data() + outgoing.sent),
                    static_cast<int>(size));
    outgoing.sent += size == 0 ? 1 : size;  // past the end once the empty part is out
}

std::optional<std::string> read_selection(const std::string& display_name,
                                          const std::string& selection,
                                          std::chrono::milliseconds timeout) {
    Display* display = XOpenDisplay(display_name.c_str());
    if (display == nullptr) return std::nullopt;
    const ::Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(display, "TEST_READ", False);
    XConvertSelection(display, XInternAtom(display, selection.c_str(), False),
                      XInternAtom(display, "UTF8_STRING", False), property, window, CurrentTime);
    XFlush(display);
    std::optional<std::string> text;
    const auto until = std::chrono::steady_clock::now() + timeout;
    bool answered = false;
    while (!answered && std::chrono::steady_clock::now() < until) {
        XEvent event{};
        if (XCheckTypedWindowEvent(display, window, SelectionNotify, &event)) {
            answered = true;
            if (event.xselection.property == None) break;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, window, property, 0, 1 << 24, True, AnyPropertyType,
                                   &type, &format, &items, &after, &data) == Success &&
                format == 8) {
                text = std::string(reinterpret_cast<const char*>(data), items);
            }
            if (data != nullptr) XFree(data);
        } else {
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, 20);
        }
    }
    XCloseDisplay(display);
    return text;
}

}  // namespace xvfb
