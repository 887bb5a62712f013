// Receives the text of an X selection (the clipboard, or the primary selection of a middle click)
// on a display connection of its own, so that FLTK's receiver never sees the transfer: FLTK 1.3.8
// crashes on a text of exactly 1 MiB and drops larger ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace forms::fltk {

enum class Selection { Primary, Clipboard };

struct Received {
    enum class Outcome {
        Text,      // `text` holds it, valid UTF-8 without NULs
        Empty,     // no owner, or nothing that is text
        TooLarge,  // more bytes than the receiver takes
        Failed,    // the owner stopped answering or broke the protocol; `problem` says how
    };
    Outcome outcome = Outcome::Empty;
    std::string text;
    std::string problem;
};

class SelectionReceiver {
  public:
    using Done = std::function<void(Received)>;

    // Takes at most max_bytes from an owner, and gives up on one that leaves it waiting longer
    // than `patience` for an answer or the next part of a long text, or than `total` in all.
    explicit SelectionReceiver(std::size_t max_bytes,
                               std::chrono::milliseconds patience = std::chrono::seconds(5),
                               std::chrono::milliseconds total = std::chrono::seconds(30));
    ~SelectionReceiver();
    SelectionReceiver(const SelectionReceiver&) = delete;
    SelectionReceiver& operator=(const SelectionReceiver&) = delete;

    // Asks the selection's owner for its text, as of the X server time `time` (the user's
    // action). `done` runs once, later, from FLTK's event loop. A transfer still under way is
    // abandoned without its `done`.
    void request(Selection selection, unsigned long time, Done done);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The bytes as valid UTF-8: each malformed sequence becomes U+FFFD, and NULs are dropped (the
// text buffer ends its text at the first).
std::string valid_utf8(std::string_view bytes);
// ISO 8859-1, the X selections' STRING, as UTF-8.
std::string latin1_to_utf8(std::string_view bytes);

// Cleans a text that arrives in parts into what valid_utf8 or latin1_to_utf8 makes of it whole,
// so that the size that counts, the cleaned one, is known as the parts come in.
class TextCleaner {
  public:
    enum class Encoding { Utf8, Latin1 };
    explicit TextCleaner(Encoding encoding) : encoding_(encoding) {}

    // Appends the part's cleaned text to `out`; a UTF-8 sequence that the part cuts off waits
    // for the next part.
    void append(std::string_view part, std::string& out);
    // The text ended: a sequence left cut off is malformed.
    void finish(std::string& out);

  private:
    Encoding encoding_;
    std::string pending_;
};

}  // namespace forms::fltk
