/*
 * Speaks just enough D-Bus to run the probe: an address parser, a writer and a reader for message
 * bytes, and a state machine built on them. Opening a connection queues the login line; each
 * ready() then flushes out_, fills in_, completes the login and passes whole messages through
 * drain() to handle(). When the replies counted in replies_wanted_ are in, handle() settles the
 * outcome or moves from the session's bus to the accessibility bus, where login starts afresh. A
 * watching probe counts nothing and waits for signals instead. Parsing errors thrown on the way
 * are caught inside the probe and end as Failed with a text in error_.
 */
#include "forms/a11ybus/probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace forms::a11ybus {

namespace {

constexpr std::size_t max_message = 64 * 1024;  // the replies asked for are a few dozen bytes
// Bounds the unparsed bytes in in_. It must stay above the largest message read_message() accepts,
// two parts of max_message plus header and padding, or a legal message could never be completed.
constexpr std::size_t max_pending = 1024 * 1024;

// Gives -1 for anything but a hex digit, so callers test the sign.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns %XX into one byte and copies the rest: in "%2Ftmp" the digits give 2 * 16 + 15 = 47, which
// is '/', so the result is "/tmp".
std::string unescape(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        // Both digits must lie inside the value: "%4" at the very end yields -1 here and throws
        // below instead of reading past the end.
        const int high = i + 2 < value.size() ? hex_value(value[i + 1]) : -1;
        const int low = high >= 0 ? hex_value(value[i + 2]) : -1;
        if (low < 0) throw Error("a bad %-escape in the bus address");
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

}  // namespace

// Tries the entries between semicolons in order and returns the first Unix one with a usable key.
// For "tcp:host=x;unix:path=/tmp/b,guid=1" the first entry only sets `why`, and the second returns
// "/tmp/b". If none fits, the reason for the last one skipped is thrown. A bad escape or name
// length in a Unix entry throws at once, without trying later entries.
SocketAddress parse_address(std::string_view address) {
    std::string why = "no address";
    while (!address.empty()) {
        const std::size_t semicolon = address.find(';');
        const std::string_view entry = address.substr(0, semicolon);
        // Moves on before the entry is judged, so that each `continue` below makes progress and
        // the loop ends.
        address = semicolon == std::string_view::npos ? std::string_view{}
                                                      : address.substr(semicolon + 1);
        const std::size_t colon = entry.find(':');
        const std::string_view transport = entry.substr(0, colon);
        if (colon == std::string_view::npos || transport != "unix") {
            why = "the transport \"" + std::string(transport) + "\" is not a Unix socket";
            continue;
        }
        std::string_view keys = entry.substr(colon + 1);
        while (!keys.empty()) {
            const std::size_t comma = keys.find(',');
            const std::string_view pair = keys.substr(0, comma);
            keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos) continue;
            const std::string_view key = pair.substr(0, equals);
            if (key != "path" && key != "abstract") continue;
            SocketAddress socket{unescape(pair.substr(equals + 1)), key == "abstract"};
            // Strictly shorter than sun_path: the spare byte holds the nul after a path or the nul
            // before an abstract name. The memcpy in open() relies on this check.
            if (socket.path.empty() || socket.path.size() >= sizeof(sockaddr_un{}.sun_path)) {
                throw Error("the socket name in the bus address is empty or too long");
            }
            return socket;
        }
        why = "a Unix address without a path";
    }
    throw Error(why);
}

// --- Writing messages ------------------------------------------------------------------------

namespace {

// Appends values in D-Bus layout. Padding is worked out from the size of `out`, so `out` must
// start at an 8-aligned place of the final message; a body does, and can therefore be built in a
// Writer of its own.
class Writer {
  public:
    void align(std::size_t n) {
        while (out.size() % n != 0) out += '\0';
    }
    void byte(std::uint8_t b) { out += static_cast<char>(b); }
    void u32(std::uint32_t v) {
        align(4);
        for (int i = 0; i < 4; ++i) byte(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    // The length leaves out the nul. "ab" becomes 2, 0, 0, 0, 'a', 'b', 0, and a second string is
    // then padded from offset 7 to 8.
    void string(std::string_view s) {
        u32(static_cast<std::uint32_t>(s.size()));
        out += s;
        out += '\0';
    }
    // Unlike a string, a signature has a one-byte length and no alignment, so it must not exceed
    // 255 characters.
    void signature(std::string_view s) {
        byte(static_cast<std::uint8_t>(s.size()));
        out += s;
        out += '\0';
    }
    // A header field is a structure of a code and a variant: it starts 8-aligned, and the value's
    // type goes before the value. Object paths are laid out like strings; only 'g' differs.
    void field(std::uint8_t code, char type, std::string_view value) {
        align(8);
        byte(code);
        signature(std::string_view(&type, 1));
        if (type == 'g') {
            signature(value);
        } else {
            string(value);
        }
    }
    std::string out;
};

}  // namespace

std::string string_arguments(std::initializer_list<std::string_view> strings) {
    Writer w;
    for (std::string_view s : strings) w.string(s);
    return w.out;
}

// Lays out a 16-byte fixed header, the header fields, padding and the body. The body is copied as
// it is, so the caller must make it match `signature`.
std::string method_call(std::uint32_t serial, std::string_view destination, std::string_view path,
                        std::string_view interface, std::string_view member,
                        std::string_view signature, std::string_view body, bool no_auto_start) {
    Writer w;
    w.byte('l');
    w.byte(Message::MethodCall);
    w.byte(no_auto_start ? 0x2 : 0x0);
    w.byte(1);
    w.u32(static_cast<std::uint32_t>(body.size()));
    w.u32(serial);
    w.u32(0);  // the fields' length, filled in below
    // Offset 16, already 8-aligned, so the first field adds no padding and the length below counts
    // from the right place.
    const std::size_t fields = w.out.size();
    w.field(1, 'o', path);
    w.field(2, 's', interface);
    w.field(3, 's', member);
    w.field(6, 's', destination);
    if (!signature.empty()) w.field(8, 'g', signature);
    // Taken before the padding that follows, because D-Bus does not count that padding in the
    // fields' length.
    const auto length = static_cast<std::uint32_t>(w.out.size() - fields);
    // The length sits at offset 12, after four single bytes, the body's length and the serial.
    for (int i = 0; i < 4; ++i) w.out[12 + i] = static_cast<char>(length >> (8 * i));
    // The header is padded to a multiple of 8 even when the body is empty.
    w.align(8);
    w.out += body;
    return w.out;
}

// --- Reading messages ------------------------------------------------------------------------

namespace {

// Bounds-checked reads; offsets count from the start of the message (or of the body, which
// starts 8-aligned), as D-Bus alignment does.
class Reader {
  public:
    Reader(std::string_view bytes, bool big_endian) : bytes_(bytes), big_(big_endian) {}
    std::size_t at() const { return at_; }
    // Rounds up to the next multiple of n: from 5 with n = 8, (5 + 7) / 8 * 8 = 8. The padding
    // skipped must itself be present.
    void align(std::size_t n) {
        const std::size_t next = (at_ + n - 1) / n * n;
        need(next - at_);
        at_ = next;
    }
    std::uint8_t byte() {
        need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint32_t u32() {
        align(4);
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const auto b = static_cast<std::uint8_t>(bytes_[at_ + static_cast<std::size_t>(i)]);
            v |= static_cast<std::uint32_t>(b) << (big_ ? 8 * (3 - i) : 8 * i);
        }
        at_ += 4;
        return v;
    }
    // Checks for the nul along with the text, so the test of the byte after the text stays in
    // bounds.
    std::string text(std::size_t length) {
        need(length + 1);
        std::string s(bytes_.substr(at_, length));
        if (bytes_[at_ + length] != '\0') fail("a string without its terminating nul");
        at_ += length + 1;
        return s;
    }
    std::string string() { return text(u32()); }
    std::string signature() { return text(byte()); }
    [[noreturn]] void fail(const std::string& what) const {
        throw Error(what + ", at byte " + std::to_string(at_));
    }

  private:
    void need(std::size_t n) const {
        // at_ never passes the end, so the subtraction cannot wrap; adding n to at_ instead could
        // overflow for a huge length.
        if (n > bytes_.size() - at_) fail("the message ends early");
    }
    std::string_view bytes_;
    bool big_;
    std::size_t at_ = 0;
};

}  // namespace

// Keeps no state between calls: with a partial message the caller adds bytes and calls again from
// the start. `used` is set only when a message is returned.
std::optional<Message> read_message(std::string_view bytes, std::size_t& used) {
    if (bytes.size() < 16) return std::nullopt;
    Message m;
    if (bytes[0] != 'l' && bytes[0] != 'B') {
        throw Error("an unknown byte order mark, at byte 0");
    }
    m.big_endian = bytes[0] == 'B';
    Reader header(bytes.substr(0, 16), m.big_endian);
    header.byte();
    m.type = header.byte();
    header.byte();
    if (header.byte() != 1) throw Error("an unknown protocol version, at byte 3");
    const std::uint32_t body_length = header.u32();
    header.u32();  // serial
    const std::uint32_t fields_length = header.u32();
    // Checked before asking for more bytes, so an absurd length fails now instead of leaving the
    // caller waiting. Each part has the limit to itself.
    if (fields_length > max_message || body_length > max_message) {
        throw Error("a message longer than " + std::to_string(max_message) + " bytes, at byte 4");
    }
    // The body starts at the next multiple of 8: with 109 bytes of fields, 16 + 109 = 125 goes up
    // to 128. The widening to size_t comes before the additions.
    const std::size_t body_at = (16 + std::size_t{fields_length} + 7) / 8 * 8;
    const std::size_t total = body_at + body_length;
    if (bytes.size() < total) return std::nullopt;

    // Ends where the fields end, so a field with a wrong length throws rather than reading on into
    // the body.
    Reader fields(bytes.substr(0, 16 + fields_length), m.big_endian);
    // Steps over the fixed header, so that alignment and the positions in errors count from the
    // message's start.
    for (int i = 0; i < 16; ++i) fields.byte();
    while (fields.at() < 16 + std::size_t{fields_length}) {
        fields.align(8);
        const std::uint8_t code = fields.byte();
        const std::string type = fields.signature();
        if (type.size() != 1) fields.fail("a header field that is not of one basic type");
        // Values with other codes, such as the sender's name, are still read, since that is the
        // only way to reach the next field.
        switch (type[0]) {
            case 's':
            case 'o': {
                std::string value = fields.string();
                if (code == 1) m.path = value;
                if (code == 2) m.interface = value;
                if (code == 3) m.member = value;
                if (code == 4) m.error_name = std::move(value);
                break;
            }
            case 'g': {
                std::string value = fields.signature();
                if (code == 8) m.signature = std::move(value);
                break;
            }
            case 'u': {
                const std::uint32_t value = fields.u32();
                if (code == 5) m.reply_serial = value;
                break;
            }
            // The size of a value of another type is not known here, so the fields after it could
            // not be found.
            default:
                fields.fail("a header field of type '" + type + "'");
        }
    }
    // A copy, so the Message stays valid when the caller erases its buffer.
    m.body = std::string(bytes.substr(body_at, body_length));
    used = total;
    return m;
}

// The body for true is 1, 'b', 0, one byte of padding, then 1, 0, 0, 0: the signature fills
// offsets 0 to 2 and the number aligns to 4.
bool variant_boolean(const Message& message) {
    if (message.signature != "v")
        throw Error("a reply of signature \"" + message.signature + "\", not \"v\"");
    Reader r(message.body, message.big_endian);
    if (r.signature() != "b") r.fail("a variant that holds no boolean");
    const std::uint32_t value = r.u32();
    // D-Bus allows only 0 and 1 in a boolean's four bytes.
    if (value > 1) r.fail("a boolean of value " + std::to_string(value));
    return value == 1;
}

std::string string_value(const Message& message) {
    if (message.signature != "s")
        throw Error("a reply of signature \"" + message.signature + "\", not \"s\"");
    Reader r(message.body, message.big_endian);
    return r.string();
}

// Looks only at the first type, so whatever follows the string is left unread. A body too short
// for the string it promises throws Error.
std::optional<std::string> first_string(const Message& message) {
    if (message.signature.empty() || message.signature[0] != 's') return std::nullopt;
    Reader r(message.body, message.big_endian);
    return r.string();
}

// --- The probe -------------------------------------------------------------------------------

namespace {
// Replies are matched to calls by these serials. Both AddMatch calls share watch_serial, since a
// refusal of either is handled alike. None is 0, which is what reply_serial holds when a message
// carries none.
constexpr std::uint32_t hello = 1, is_enabled = 2, screen_reader_enabled = 3, get_address = 4,
                        watch_serial = 5, registry_ping = 6;
constexpr std::string_view bus_service = "org.a11y.Bus";
constexpr std::string_view bus_object = "/org/a11y/bus";
}  // namespace

// Opening can fail right here, leaving Failed and an fd() of -1, so the outcome must be looked at
// before waiting. An empty `bus` counts as none given.
Probe::Probe(std::string session, std::optional<std::string> bus, bool forced)
    : bus_(bus.value_or("")), forced_(forced) {
    // Forced, with the bus named: nothing to ask the session.
    if (forced_ && !bus_.empty()) {
        stage_ = Stage::Bus;
        open(bus_);
    } else {
        open(session);
    }
}

Probe::~Probe() { close(); }

std::unique_ptr<Probe> Probe::watcher(std::string session) {
    auto probe = std::make_unique<Probe>(std::move(session), std::nullopt, false);
    // Setting the stage after the constructor is in time: the constructor only queues the login,
    // and the stage is first consulted in ready(). With no bus given, it was the session's bus
    // that was opened.
    probe->stage_ = Stage::Watch;
    return probe;
}

// Resets what belongs to one connection and may be called repeatedly. bus_, enabled_ and the
// outcome survive, as the next stage or the caller still needs them.
void Probe::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connecting_ = false;
    authenticated_ = false;
    out_.clear();
    in_.clear();
}

// Callers build the text before close() runs, so an errno described in it is that of the call that
// failed.
void Probe::fail(std::string why) {
    close();
    outcome_ = Outcome::Failed;
    error_ = std::move(why);
}

// `address` may be bus_ itself, which works because close() leaves bus_ alone. Nothing is sent
// here; the login waits in out_ for ready().
void Probe::open(const std::string& address) {
    close();
    SocketAddress socket_address;
    try {
        socket_address = parse_address(address);
    } catch (const Error& error) {
        fail(std::string("cannot use the bus address: ") + error.what());
        return;
    }
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        fail(std::string("cannot make a socket: ") + std::strerror(errno));
        return;
    }
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    // An abstract name is marked by a leading nul, which the zeroed structure already holds at
    // index 0.
    const std::size_t start = socket_address.abstract ? 1 : 0;
    std::memcpy(to.sun_path + start, socket_address.path.data(), socket_address.path.size());
    // The length must be exact for an abstract name, because trailing nuls would count as part of
    // it. A path includes its terminating nul instead.
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start +
                               socket_address.path.size() + (socket_address.abstract ? 0 : 1));
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            fail("cannot reach the bus at " + address + ": " + std::strerror(errno));
            return;
        }
        connecting_ = true;
    }
    // D-Bus wants one nul byte before the login. The user id follows as its decimal digits, each
    // character in hex: 1000 becomes "31303030".
    out_ = std::string(1, '\0') + "AUTH EXTERNAL ";
    static constexpr char digits[] = "0123456789abcdef";
    for (char c : std::to_string(::getuid())) {
        out_ += digits[static_cast<unsigned char>(c) >> 4];
        out_ += digits[static_cast<unsigned char>(c) & 0xF];
    }
    out_ += "\r\n";
}

// Runs once per connection, right after the bus accepts the login. BEGIN ends the text lines and
// messages follow; Hello must be the first of them.
void Probe::on_authenticated() {
    out_ += "BEGIN\r\n";
    out_ += method_call(hello, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                        "org.freedesktop.DBus", "Hello");
    // Assigned, not added, as the count starts anew on the second bus. It ends at 2 there, and on
    // the session's bus at 3, or 4 when the address must be asked for too.
    replies_wanted_ = 1;
    if (stage_ == Stage::Bus) {
        // The registry up before the bridge starts: a bridge that saw a registry go on an
        // earlier bus registers once more when it sees one come (at-spi2-core 2.46), and the
        // program would be listed twice. Activating it here is what the bridge does anyway.
        out_ += method_call(registry_ping, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                            "org.freedesktop.DBus.Peer", "Ping");
        ++replies_wanted_;
        return;
    }
    if (stage_ == Stage::Watch) {
        // The setting's changes, and the accessibility service's owner coming or going.
        const auto add_match = [&](std::string_view rule) {
            out_ += method_call(watch_serial, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                "org.freedesktop.DBus", "AddMatch", "s", string_arguments({rule}));
        };
        add_match(
            "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
            "path='/org/a11y/bus',arg0='org.a11y.Status'");
        add_match(
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
            "member='NameOwnerChanged',arg0='org.a11y.Bus'");
        return;
    }
    // Never activate the service: asking must not start the accessibility stack.
    const auto get = [&](std::uint32_t serial, std::string_view property) {
        // The last argument forbids starting the service. If it is not running, an error reply
        // comes back, which still counts as an answer.
        out_ += method_call(serial, bus_service, bus_object, "org.freedesktop.DBus.Properties",
                            "Get", "ss", string_arguments({"org.a11y.Status", property}), true);
        ++replies_wanted_;
    };
    get(is_enabled, "IsEnabled");
    get(screen_reader_enabled, "ScreenReaderEnabled");
    if (bus_.empty()) {
        out_ += method_call(get_address, bus_service, bus_object, "org.a11y.Bus", "GetAddress", {},
                            {}, true);
        ++replies_wanted_;
    }
}

// Sends and receives until the socket has no more to give or the outcome is settled. Does nothing
// once the outcome is no longer Pending, so after Changed a watcher needs rearm() first.
void Probe::ready() {
    if (outcome_ != Outcome::Pending || fd_ < 0) return;
    if (connecting_) {
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        if (error == EINPROGRESS || error == EAGAIN) return;
        if (error != 0) return fail(std::string("cannot reach the bus: ") + std::strerror(error));
        connecting_ = false;
    }
    for (;;) {
        while (!out_.empty()) {
            // Without MSG_NOSIGNAL, writing to a bus that has gone would raise SIGPIPE and by
            // default end the program; this way it is an ordinary error.
            const ssize_t sent = ::send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                // The unsent rest stays in out_, which makes wants_write() true, and reading goes
                // on meanwhile.
                if (errno == EAGAIN || errno == EWOULDBLOCK) break;
                if (errno == EINTR) continue;
                return fail(std::string("cannot write to the bus: ") + std::strerror(errno));
            }
            out_.erase(0, static_cast<std::size_t>(sent));
        }
        char buffer[4096];
        const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got == 0) return fail("the bus closed the connection");
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            return fail(std::string("cannot read from the bus: ") + std::strerror(errno));
        }
        in_.append(buffer, static_cast<std::size_t>(got));
        if (in_.size() > max_pending) return fail("the bus sent more than was asked for");
        if (!authenticated_) {
            // The answer to the login may arrive in pieces, so reading goes on until the line is
            // whole. Bytes after it stay in in_ as the start of the messages.
            const std::size_t end = in_.find("\r\n");
            if (end == std::string::npos) continue;
            const std::string line = in_.substr(0, end);
            in_.erase(0, end + 2);
            if (line.rfind("OK ", 0) != 0) return fail("the bus refused us: " + line);
            authenticated_ = true;
            on_authenticated();
        }
        const int reading = fd_;
        drain();
        // Done, or on to the accessibility bus on a new socket: the caller waits on that one.
        if (outcome_ != Outcome::Pending || fd_ != reading) return;
    }
}

// Handles the whole messages received, until the outcome is known or the socket changes.
void Probe::drain() {
    const int reading = fd_;
    try {
        std::size_t used = 0;
        while (outcome_ == Outcome::Pending && fd_ == reading) {
            const auto message = read_message(in_, used);
            if (!message) break;
            // Removed before it is handled: handle() may clear in_ for another connection, and
            // after Changed the next drain() must begin with the following message.
            in_.erase(0, used);
            handle(*message);
        }
    } catch (const Error& error) {
        // Catches both bytes that are no message and replies whose value has the wrong type,
        // thrown from within handle().
        fail(std::string("a malformed reply: ") + error.what());
    }
}

void Probe::rearm() {
    if (outcome_ != Outcome::Changed) return;
    outcome_ = Outcome::Pending;
    // Messages already in in_ would not make the socket readable again, so they are handled now.
    // The outcome can be Changed again on return.
    drain();  // what came with the change
}

void Probe::handle(const Message& message) {
    if (stage_ == Stage::Watch) {
        // Successful AddMatch replies need no action; only a refusal matters, since the watcher
        // would then hear nothing.
        if (message.type == Message::ErrorReply && message.reply_serial == watch_serial) {
            return fail("the session's bus refused to watch the accessibility setting: " +
                        message.error_name);
        }
        const bool setting = message.member == "PropertiesChanged" &&
                             first_string(message) == std::optional<std::string>("org.a11y.Status");
        const bool service = message.member == "NameOwnerChanged" &&
                             first_string(message) == std::optional<std::string>("org.a11y.Bus");
        if (message.type == Message::Signal && (setting || service)) outcome_ = Outcome::Changed;
        return;
    }
    // Signals the bus sends unasked, such as NameAcquired after Hello, must not count as replies.
    if (message.type != Message::MethodReturn && message.type != Message::ErrorReply) return;
    const bool error = message.type == Message::ErrorReply;
    if (message.reply_serial == hello) {
        if (error) return fail("the bus refused Hello: " + message.error_name);
    } else if (stage_ == Stage::Bus && message.reply_serial == registry_ping) {
        // Answered or refused, the bus has done what it does for the registry.
    } else if (stage_ == Stage::Session && message.reply_serial == get_address) {
        if (error) {
            // Kept rather than reported at once: if nobody listens, the missing address does not
            // matter.
            address_error_ = message.error_name;
        } else {
            bus_ = string_value(message);
        }
    } else if (stage_ == Stage::Session && (message.reply_serial == is_enabled ||
                                            message.reply_serial == screen_reader_enabled)) {
        // No accessibility service on the session: nobody listens.
        if (!error) enabled_ = enabled_ || variant_boolean(message);
    } else {
        // A reply with a serial not expected in this stage leaves the count alone.
        return;
    }
    // Decides only on the last reply. With 4 wanted, the first three bring the count to 3, 2 and 1
    // and return here.
    if (--replies_wanted_ > 0) return;
    if (stage_ == Stage::Bus) {
        // The connection only served to check the bus. bus_ keeps the address for bus_address().
        close();
        outcome_ = Outcome::Listening;
    } else if (!enabled_ && !forced_) {
        close();
        outcome_ = Outcome::NotListening;
    } else if (bus_.empty()) {
        // The reason is added only if GetAddress was refused; an empty address in a good reply
        // leaves address_error_ empty.
        fail("the session has no accessibility bus" +
             (address_error_.empty() ? std::string() : ": " + address_error_));
    } else {
        stage_ = Stage::Bus;
        // Connects and logs in again on the accessibility bus. If that fails at once, the outcome
        // is already Failed on return.
        open(bus_);
    }
}

}  // namespace forms::a11ybus
