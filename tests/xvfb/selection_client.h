// The other side of a paste: an X client of the test's own that owns CLIPBOARD or PRIMARY and
// serves a text in one piece, in parts (INCR), or not at all; and a reader of a selection, to see
// what the program under test holds.
#pragma once

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace xvfb {

enum class Transfer {
    Whole,        // one property
    Parts,        // INCR, in parts of 8 KiB
    Silent,       // never answers
    Truncated,    // INCR that stops after half of the text
    Understated,  // INCR that announces 100 bytes and sends the whole text
    Latin1Only,   // one property of target STRING, the text's bytes as given; no UTF8_STRING
    NotText,      // answers UTF8_STRING with a property of 32-bit integers
    Trickling,    // INCR that sends 16 bytes a quarter of a second after each part is taken,
                  // round the text again and again, and never ends
};

class SelectionOwner {
  public:
    explicit SelectionOwner(const std::string& display_name);
    ~SelectionOwner();
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    // Owns the selection ("CLIPBOARD" or "PRIMARY") from now on, serving `text` this way.
    void offer(const std::string& selection, std::string text, Transfer transfer);
    // Gives up every selection it owns.
    void release();

  private:
    struct Offer {
        std::shared_ptr<const std::string> text;
        Transfer transfer = Transfer::Whole;
    };
    struct Outgoing {
        ::Window requestor = 0;
        Atom property = 0;
        std::shared_ptr<const std::string> text;
        std::size_t sent = 0;
        std::size_t stop_at = 0;  // where a truncated transfer falls silent
        bool trickling = false;
        std::optional<std::chrono::steady_clock::time_point> due;  // of a trickle's next part
    };
    struct Command {
        bool release = false;
        std::string selection;
        Offer offer;
    };

    void serve();
    void apply(const Command& command);
    void answer(const XSelectionRequestEvent& request);
    void send_next(Outgoing& outgoing);
    void send_due_trickles();

    Display* display_ = nullptr;
    ::Window window_ = 0;
    Atom targets_ = 0, utf8_ = 0, incr_ = 0;
    std::map<Atom, Offer> offers_;
    std::vector<Outgoing> outgoing_;

    std::mutex mutex_;
    std::condition_variable applied_;
    std::vector<Command> commands_;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The text of a selection as UTF8_STRING, or nothing when no owner answers within the timeout.
std::optional<std::string> read_selection(const std::string& display_name,
                                          const std::string& selection,
                                          std::chrono::milliseconds timeout);

}  // namespace xvfb
