#include "selection.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace forms::fltk {

namespace {

// Properties are read 64 KiB at a time: Xlib would otherwise take a whole property in one reply.
constexpr long kChunkUnits = 16384;  // in 32-bit units, as XGetWindowProperty counts

struct PropertyInfo {
    Atom type = None;
    int format = 0;
    unsigned long bytes = 0;
};

PropertyInfo inspect(Display* display, ::Window window, Atom property) {
    PropertyInfo info;
    unsigned long items = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 0, False, AnyPropertyType, &info.type,
                           &info.format, &items, &info.bytes, &data) != Success) {
        return {};
    }
    if (data != nullptr) XFree(data);
    return info;
}

enum class ReadResult { Read, TooLarge, Broken };

// Appends a property of 8-bit items to `out`, cleaned as it is read, and stops as soon as the
// cleaned text passes max_bytes: what the box would hold counts, not the bytes sent (NULs are
// dropped, Latin-1 grows). `received` counts the bytes read.
ReadResult append_property(Display* display, ::Window window, Atom property, std::size_t max_bytes,
                           TextCleaner& cleaner, std::string& out, std::size_t& received) {
    unsigned long offset = 0;  // in bytes, a multiple of four while chunks are whole
    while (true) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, static_cast<long>(offset / 4),
                               kChunkUnits, False, AnyPropertyType, &type, &format, &items, &after,
                               &data) != Success) {
            return ReadResult::Broken;
        }
        const bool text = format == 8;
        if (text) {
            cleaner.append({reinterpret_cast<const char*>(data), items}, out);
            received += items;
        }
        if (data != nullptr) XFree(data);
        if (!text && (items > 0 || after > 0)) return ReadResult::Broken;
        if (out.size() > max_bytes) return ReadResult::TooLarge;
        if (after == 0) return ReadResult::Read;
        // A property that shrank under us would repeat or stall the reading.
        if (items == 0 || items % 4 != 0) return ReadResult::Broken;
        offset += items;
    }
}

}  // namespace

struct SelectionReceiver::Impl {
    using Clock = std::chrono::steady_clock;
    enum class Stage { Idle, Asked, Incoming };

    std::size_t max_bytes;
    std::chrono::milliseconds patience;
    std::chrono::milliseconds total;

    Display* display = nullptr;
    Atom clipboard = None, utf8_string = None, incr = None, property = None;

    Stage stage = Stage::Idle;
    ::Window window = None;
    Atom selection = None;
    Atom target = None;
    Time time = CurrentTime;
    Clock::time_point started;
    std::string text;  // cleaned as it comes
    std::optional<TextCleaner> cleaner;
    std::size_t received = 0;       // bytes the owner sent
    bool waiting_on_total = false;  // the pending timeout is the end of the whole time allowed
    Done done;
    unsigned long steps = 0;  // of the transfers, counted to see whether one went on

    Impl(std::size_t max, std::chrono::milliseconds p, std::chrono::milliseconds t)
        : max_bytes(max), patience(p), total(t) {}

    ~Impl() {
        Fl::remove_timeout(timed_out, this);
        if (display != nullptr) {
            Fl::remove_fd(ConnectionNumber(display));
            XCloseDisplay(display);
        }
    }

    // The connection is opened at the first paste, not at start-up.
    bool connect() {
        if (display != nullptr) return true;
        if (fl_display == nullptr) return false;
        display = XOpenDisplay(DisplayString(fl_display));
        if (display == nullptr) return false;
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        utf8_string = XInternAtom(display, "UTF8_STRING", False);
        incr = XInternAtom(display, "INCR", False);
        property = XInternAtom(display, "FORMS_PASTE", False);
        Fl::add_fd(ConnectionNumber(display), FL_READ, readable, this);
        return true;
    }

    void start(Selection which, unsigned long at, Done then) {
        if (stage != Stage::Idle) abandon();
        if (!connect()) {
            then({Received::Outcome::Failed, {}, "cannot connect to the display"});
            return;
        }
        done = std::move(then);
        // A window per transfer: destroying it tells an owner still sending to stop.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, 0);
        XSelectInput(display, window, PropertyChangeMask);
        selection = which == Selection::Clipboard ? clipboard : XA_PRIMARY;
        time = at;
        started = Clock::now();
        ask(utf8_string);
    }

    void ask(Atom wanted) {
        target = wanted;
        XDeleteProperty(display, window, property);
        XConvertSelection(display, selection, target, property, window, time);
        XFlush(display);
        stage = Stage::Asked;
        wait_on();
    }

    // (Re)starts the clock on the owner's next answer.
    void wait_on() {
        ++steps;
        Fl::remove_timeout(timed_out, this);
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(total - (Clock::now() - started));
        waiting_on_total = left <= patience;
        const auto wait = std::max(std::chrono::milliseconds(1), std::min(patience, left));
        Fl::add_timeout(std::chrono::duration<double>(wait).count(), timed_out, this);
    }

    void on_event(const XEvent& event) {
        if (stage == Stage::Asked && event.type == SelectionNotify &&
            event.xselection.requestor == window && event.xselection.selection == selection) {
            answered(event.xselection.property);
        } else if (stage == Stage::Incoming && event.type == PropertyNotify &&
                   event.xproperty.window == window && event.xproperty.atom == property &&
                   event.xproperty.state == PropertyNewValue) {
            next_part();
        }
    }

    void answered(Atom answer) {
        if (answer == None) {
            // Owners that predate UTF8_STRING still offer Latin-1 text.
            if (target == utf8_string) return ask(XA_STRING);
            return finish({Received::Outcome::Empty, {}, {}});
        }
        cleaner.emplace(target == XA_STRING ? TextCleaner::Encoding::Latin1
                                            : TextCleaner::Encoding::Utf8);
        const PropertyInfo info = inspect(display, window, property);
        if (info.type == incr) {
            // The owner sends the text in parts. Its announced size counts bytes that cleaning
            // may drop, so only the text as it comes is measured.
            stage = Stage::Incoming;
            XDeleteProperty(display, window, property);  // asks for the first part
            XFlush(display);
            wait_on();
            return;
        }
        if (info.format != 8) {
            return finish({Received::Outcome::Failed, {}, "the selection's owner sent no text"});
        }
        const ReadResult read =
            append_property(display, window, property, max_bytes, *cleaner, text, received);
        XDeleteProperty(display, window, property);
        complete(read);
    }

    void next_part() {
        const PropertyInfo info = inspect(display, window, property);
        if (info.bytes == 0) {  // the empty part ends the text
            XDeleteProperty(display, window, property);
            return complete(ReadResult::Read);
        }
        if (info.format != 8) {
            return finish({Received::Outcome::Failed, {}, "the selection's owner sent no text"});
        }
        const ReadResult read =
            append_property(display, window, property, max_bytes, *cleaner, text, received);
        if (read != ReadResult::Read) return complete(read);
        XDeleteProperty(display, window, property);  // asks for the next part
        XFlush(display);
        wait_on();
    }

    void complete(ReadResult read) {
        switch (read) {
            case ReadResult::TooLarge:
                return finish({Received::Outcome::TooLarge, {}, {}});
            case ReadResult::Broken:
                return finish({Received::Outcome::Failed, {}, "the selection changed while read"});
            case ReadResult::Read:
                break;
        }
        cleaner->finish(text);
        if (text.size() > max_bytes) return finish({Received::Outcome::TooLarge, {}, {}});
        if (text.empty()) return finish({Received::Outcome::Empty, {}, {}});
        finish({Received::Outcome::Text, std::exchange(text, {}), {}});
    }

    // Ends the transfer; `done` runs last, so that it may start another.
    void finish(Received result) {
        Done then = std::exchange(done, nullptr);
        abandon();
        if (then) then(std::move(result));
    }

    void abandon() {
        ++steps;
        Fl::remove_timeout(timed_out, this);
        if (window != None) XDestroyWindow(display, window);
        XFlush(display);
        window = None;
        stage = Stage::Idle;
        done = nullptr;
        std::string().swap(text);
        cleaner.reset();
        received = 0;
    }

    static void readable(int, void* data) {
        auto* self = static_cast<Impl*>(data);
        // Replies to our own reads may have queued further events: take them all.
        while (XPending(self->display) > 0) {
            XEvent event{};
            XNextEvent(self->display, &event);
            self->on_event(event);
        }
    }

    // What kept the paste from ending, in the user's terms.
    std::string why_timed_out() const {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(total).count();
        if (stage == Stage::Asked) return "the selection's owner did not answer in time";
        if (waiting_on_total) {
            return "the selection's owner was still sending after " + std::to_string(seconds) +
                   " s (" + std::to_string(received) + " bytes)";
        }
        return "the selection's owner stopped sending after " + std::to_string(received) + " bytes";
    }

    static void timed_out(void* data) {
        auto* self = static_cast<Impl*>(data);
        // FLTK runs a due timeout before it looks at the connection: an answer may be waiting.
        const unsigned long steps = self->steps;
        readable(0, self);
        if (self->steps != steps) return;
        self->finish({Received::Outcome::Failed, {}, self->why_timed_out()});
    }
};

SelectionReceiver::SelectionReceiver(std::size_t max_bytes, std::chrono::milliseconds patience,
                                     std::chrono::milliseconds total)
    : impl_(std::make_unique<Impl>(max_bytes, patience, total)) {}

SelectionReceiver::~SelectionReceiver() = default;

void SelectionReceiver::request(Selection selection, unsigned long time, Done done) {
    impl_->start(selection, time, std::move(done));
}

namespace {

// Appends the valid UTF-8 of `bytes` to `out` and returns how many bytes it used: all of them
// when `final`, else all but a sequence that the end cuts off while it is still well-formed.
std::size_t clean_utf8(std::string_view bytes, bool final, std::string& out) {
    static constexpr char kReplacement[] = "\xEF\xBF\xBD";
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byte(i);
        if (lead == 0) {
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // The length, and the range of the second byte that rules out overlong forms,
        // surrogates and code points past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        std::size_t good = length == 0 ? 0 : 1;
        while (good > 0 && good < length && i + good < bytes.size()) {
            const unsigned char next = byte(i + good);
            const bool fits =
                good == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
            if (!fits) break;
            ++good;
        }
        if (length > 0 && good == length) {
            out.append(bytes.substr(i, length));
            i += length;
        } else if (!final && length > 0 && i + good == bytes.size()) {
            return i;  // the rest of the sequence may come with the next part
        } else {
            out += kReplacement;  // one for the malformed start and its fitting continuation
            i += std::max<std::size_t>(good, 1);
        }
    }
    return i;
}

void append_latin1(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0) continue;
        if (b < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
}

}  // namespace

std::string valid_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    clean_utf8(bytes, true, out);
    return out;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    append_latin1(bytes, out);
    return out;
}

void TextCleaner::append(std::string_view part, std::string& out) {
    if (encoding_ == Encoding::Latin1) return append_latin1(part, out);
    if (pending_.empty()) {
        pending_.assign(part.substr(clean_utf8(part, false, out)));
        return;
    }
    // At most three bytes wait, and a part is at most a chunk: joining them costs little.
    const std::string joined = pending_ + std::string(part);
    pending_.assign(joined, clean_utf8(joined, false, out));
}

void TextCleaner::finish(std::string& out) {
    if (!pending_.empty()) clean_utf8(pending_, true, out);
    pending_.clear();
}

}  // namespace forms::fltk
