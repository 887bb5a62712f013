// Asks the session whether assistive technology listens and where its accessibility bus is,
// without blocking and without starting anything: a few D-Bus messages over non-blocking
// sockets, driven by the caller's event loop. libdbus would block, or launch a bus of its own
// when there is none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace forms::a11ybus {

// A bad address or a malformed message: what, and where.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The first Unix socket of a D-Bus address ("unix:path=..." or "unix:abstract=...").
struct SocketAddress {
    std::string path;
    bool abstract = false;
};
SocketAddress parse_address(std::string_view address);

// The parts of a received message the probe reads.
struct Message {
    enum Type : std::uint8_t { MethodCall = 1, MethodReturn = 2, ErrorReply = 3, Signal = 4 };
    std::uint8_t type = 0;
    std::uint32_t reply_serial = 0;
    std::string path, interface, member;  // of a signal or a call
    std::string error_name;
    std::string signature;
    std::string body;
    bool big_endian = false;
};

// A method call as bytes (little-endian). `body` is already marshalled to `signature`.
std::string method_call(std::uint32_t serial, std::string_view destination, std::string_view path,
                        std::string_view interface, std::string_view member,
                        std::string_view signature = {}, std::string_view body = {},
                        bool no_auto_start = false);
// Marshals strings for a body of signature "s", "ss", ...
std::string string_arguments(std::initializer_list<std::string_view> strings);

// One message from the front of `bytes`: nothing when more bytes are needed; `used` is its
// length. Throws Error when the bytes cannot be a message.
std::optional<Message> read_message(std::string_view bytes, std::size_t& used);
// The value of a reply of signature "v" holding a boolean, or of signature "s".
bool variant_boolean(const Message& message);
std::string string_value(const Message& message);

// The first string argument of a message (a signal's "sa{sv}as" or "sss"), or nothing.
std::optional<std::string> first_string(const Message& message);

class Probe {
  public:
    // Changed: a watching probe heard the accessibility setting or its bus change.
    enum class Outcome { Pending, Listening, NotListening, Failed, Changed };

    // `session`: the session bus's address. `bus`: the accessibility bus's address when the
    // environment gives it. `forced`: publish even when the session says nobody listens.
    Probe(std::string session, std::optional<std::string> bus, bool forced);
    // A probe that asks nothing: it stays on the session bus and says Changed when the
    // accessibility setting changes or the accessibility bus's service comes or goes. It
    // waits on its socket alone: no wake-up while nothing changes.
    static std::unique_ptr<Probe> watcher(std::string session);
    // After Changed: watch on.
    void rearm();
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // The socket to wait on, and whether to wait until it can be written.
    int fd() const { return fd_; }
    bool wants_write() const { return !out_.empty() || connecting_; }
    // The socket is ready: reads and writes what it can and moves on.
    void ready();

    Outcome outcome() const { return outcome_; }
    const std::string& error() const { return error_; }
    // The bus it waits on while Pending, for messages: "the session's bus" or "the
    // accessibility bus".
    std::string_view waiting_on() const {
        return stage_ == Stage::Session ? "the session's bus" : "the accessibility bus";
    }
    // The checked accessibility bus, once Listening.
    const std::string& bus_address() const { return bus_; }

  private:
    void open(const std::string& address);
    void close();
    void fail(std::string why);
    void handle(const Message& message);
    void drain();
    void on_authenticated();

    enum class Stage { Session, Bus, Watch } stage_ = Stage::Session;
    std::string bus_;
    bool forced_;
    int fd_ = -1;
    bool connecting_ = false;
    bool authenticated_ = false;
    std::string out_;
    std::string in_;
    int replies_wanted_ = 0;
    bool enabled_ = false;
    std::string address_error_;
    Outcome outcome_ = Outcome::Pending;
    std::string error_;
};

}  // namespace forms::a11ybus
