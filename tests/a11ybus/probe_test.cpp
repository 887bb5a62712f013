// The accessibility probe's D-Bus reader and writer, and the probe against a bus played by the
// test on a socket pair of its own.
#include "forms/a11ybus/probe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace forms::a11ybus {
namespace {

using ::testing::HasSubstr;

TEST(Address, TakesTheFirstUnixSocket) {
    const struct {
        const char* address;
        const char* path;
        bool abstract;
    } cases[] = {
        {"unix:path=/run/user/0/bus", "/run/user/0/bus", false},
        {"unix:abstract=/tmp/dbus-abc,guid=01234", "/tmp/dbus-abc", true},
        {"unix:guid=9,path=/tmp/a%2cb", "/tmp/a,b", false},
        {"tcp:host=localhost,port=1;unix:path=/x", "/x", false},
    };
    for (const auto& c : cases) {
        const SocketAddress socket = parse_address(c.address);
        EXPECT_EQ(socket.path, c.path) << c.address;
        EXPECT_EQ(socket.abstract, c.abstract) << c.address;
    }
}

TEST(Address, RefusesWhatItCannotReachWithoutStartingSomething) {
    const struct {
        const char* address;
        const char* why;
    } cases[] = {
        {"autolaunch:", "\"autolaunch\" is not a Unix socket"},
        {"tcp:host=x,port=1", "\"tcp\" is not a Unix socket"},
        {"unix:tmpdir=/tmp", "without a path"},
        {"unix:path=/a%zz", "bad %-escape"},
        {"unix:path=", "empty or too long"},
        {"", "no address"},
    };
    for (const auto& c : cases) {
        try {
            parse_address(c.address);
            ADD_FAILURE() << c.address << " was accepted";
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.why)) << c.address;
        }
    }
}

// A reply as a bus sends it: a method return to `serial` with a body of `signature`.
std::string reply(std::uint32_t serial, std::string_view signature, std::string_view body,
                  bool error = false) {
    std::string m = method_call(7, "d", "/p", "i", "m", signature, body);
    m[1] = static_cast<char>(error ? Message::ErrorReply : Message::MethodReturn);
    // Append a REPLY_SERIAL field: rebuild the header's field array by hand.
    std::string field(1, '\x05');
    field += std::string("\x01u\0", 3);
    for (int i = 0; i < 4; ++i) field += static_cast<char>(serial >> (8 * i));
    const std::uint32_t fields = static_cast<std::uint8_t>(m[12]) | static_cast<std::uint8_t>(m[13])
                                                                        << 8;
    std::string header = m.substr(0, 16 + fields);
    while (header.size() % 8 != 0) header += '\0';
    header += field;
    const std::uint32_t length = static_cast<std::uint32_t>(header.size() - 16);
    for (int i = 0; i < 4; ++i) header[12 + i] = static_cast<char>(length >> (8 * i));
    while (header.size() % 8 != 0) header += '\0';
    return header + std::string(body);
}

std::string boolean_variant(bool value) {
    return std::string(
               "\x01"
               "b\0\0",
               4) +
           std::string(1, value ? '\x01' : '\0') + std::string(3, '\0');
}

TEST(Message, ReadsWhatItWrote) {
    const std::string bytes = reply(2, "v", boolean_variant(true));
    std::size_t used = 0;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(read_message(std::string_view(bytes).substr(0, cut), used)) << cut;
    }
    const auto message = read_message(bytes + "more", used);
    ASSERT_TRUE(message);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(message->type, Message::MethodReturn);
    EXPECT_EQ(message->reply_serial, 2u);
    EXPECT_EQ(message->signature, "v");
    EXPECT_TRUE(variant_boolean(*message));

    const auto address = read_message(reply(4, "s", string_arguments({"unix:path=/a"})), used);
    ASSERT_TRUE(address);
    EXPECT_EQ(string_value(*address), "unix:path=/a");
}

// A reply written by a big-endian bus ('B'): every number most significant byte first.
class BigEndian {
  public:
    void align(std::size_t n) {
        while (out.size() % n != 0) out += '\0';
    }
    void byte(char b) { out += b; }
    void u32(std::uint32_t v) {
        align(4);
        for (int i = 3; i >= 0; --i) out += static_cast<char>(v >> (8 * i));
    }
    void signature(std::string_view s) {
        out += static_cast<char>(s.size());
        out += s;
        out += '\0';
    }
    std::string out;
};

std::string big_endian_reply(std::uint32_t serial, std::string_view signature,
                             const std::string& body) {
    BigEndian fields;
    fields.out = std::string(16, '\0');
    fields.align(8);
    fields.byte(5);  // REPLY_SERIAL
    fields.signature("u");
    fields.u32(serial);
    fields.align(8);
    fields.byte(8);  // SIGNATURE
    fields.signature("g");
    fields.signature(signature);
    const std::uint32_t fields_length = static_cast<std::uint32_t>(fields.out.size() - 16);
    BigEndian header;
    header.byte('B');
    header.byte(Message::MethodReturn);
    header.byte(0);
    header.byte(1);
    header.u32(static_cast<std::uint32_t>(body.size()));
    header.u32(9);
    header.u32(fields_length);
    std::string bytes = header.out + fields.out.substr(16);
    while (bytes.size() % 8 != 0) bytes += '\0';
    return bytes + body;
}

TEST(Message, ReadsABigEndianBusInItsOwnByteOrder) {
    BigEndian yes;
    yes.signature("b");
    yes.u32(1);
    std::size_t used = 0;
    const std::string bytes = big_endian_reply(0x01020304, "v", yes.out);
    const auto message = read_message(bytes, used);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->big_endian);
    EXPECT_EQ(used, bytes.size());
    EXPECT_EQ(message->reply_serial, 0x01020304u);
    EXPECT_TRUE(variant_boolean(*message));

    BigEndian address;
    address.u32(12);
    address.out += std::string("unix:path=/a\0", 13);
    const auto text = read_message(big_endian_reply(4, "s", address.out), used);
    ASSERT_TRUE(text);
    EXPECT_EQ(string_value(*text), "unix:path=/a");
}

TEST(Message, RefusesMalformedBytesWithWhereTheyWentWrong) {
    const std::string good = reply(2, "v", boolean_variant(true));
    const auto with = [&](std::size_t at, char byte) {
        std::string bytes = good;
        bytes[at] = byte;
        return bytes;
    };
    const struct {
        std::string bytes;
        const char* why;
    } cases[] = {
        {with(0, 'x'), "unknown byte order mark, at byte 0"},
        {with(3, 2), "unknown protocol version, at byte 3"},
        {with(7, '\x7f'), "longer than 65536 bytes, at byte 4"},
        // The first field's signature runs into its value.
        {with(17, 2), "a string without its terminating nul, at byte 18"},
        {with(18, 'x'), "a header field of type 'x'"},
        // The path's length runs past the fields.
        {with(20, '\x70'), "ends early"},
    };
    for (const auto& c : cases) {
        std::size_t used = 0;
        try {
            read_message(c.bytes, used);
            ADD_FAILURE() << c.why << ": accepted";
        } catch (const Error& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.why));
        }
    }
    std::size_t used = 0;
    const auto not_boolean =
        read_message(reply(2, "v", std::string("\x01s\0\0\0\0\0\0\0", 9)), used);
    ASSERT_TRUE(not_boolean);
    EXPECT_THROW(variant_boolean(*not_boolean), Error);
    const auto two = read_message(reply(2, "v",
                                        std::string("\x01"
                                                    "b\0\0\x02\0\0\0",
                                                    8)),
                                  used);
    ASSERT_TRUE(two);
    EXPECT_THROW(variant_boolean(*two), Error);
}

// A bus played on a listening socket: it answers the probe's questions as told.
class FakeBus {
  public:
    FakeBus() {
        char pattern[] = "/tmp/probe-test-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        path_ = dir_ + "/bus";
        listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path_.c_str());
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(::listen(listener_, 4), 0);
    }
    ~FakeBus() {
        if (peer_ >= 0) ::close(peer_);
        ::close(listener_);
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    std::string address() const { return "unix:path=" + path_; }
    void accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

  private:
    std::string dir_, path_;
    int listener_ = -1;
    int peer_ = -1;
};

void drive(Probe& probe) {
    for (int i = 0; i < 100 && probe.outcome() == Probe::Outcome::Pending; ++i) probe.ready();
}

TEST(Probe, AnswersFromTheSession) {
    const struct {
        const char* what;
        std::vector<std::string> replies;
        Probe::Outcome outcome;
        const char* error;
    } cases[] = {
        {"nobody listens",
         {reply(1, "s", string_arguments({":1.1"})), reply(2, "v", boolean_variant(false)),
          reply(3, "v", boolean_variant(false)), reply(4, "s", string_arguments({"unix:path=/x"}))},
         Probe::Outcome::NotListening,
         ""},
        {"no accessibility service",
         {reply(1, "s", string_arguments({":1.1"})), reply(2, "", "", true), reply(3, "", "", true),
          reply(4, "", "", true)},
         Probe::Outcome::NotListening,
         ""},
        {"on, but the bus cannot be reached",
         {reply(1, "s", string_arguments({":1.1"})), reply(2, "v", boolean_variant(false)),
          reply(3, "v", boolean_variant(true)),
          reply(4, "s", string_arguments({"unix:path=/nonexistent/bus"}))},
         Probe::Outcome::Failed,
         "cannot reach the bus at unix:path=/nonexistent/bus"},
        {"a malformed reply",
         {reply(1, "s", string_arguments({":1.1"})), std::string(16, 'x')},
         Probe::Outcome::Failed,
         "a malformed reply: an unknown byte order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBus bus;
        Probe probe(bus.address(), std::nullopt, false);
        bus.accept();
        bus.send("OK 0123456789abcdef\r\n");
        for (const auto& r : c.replies) bus.send(r);
        drive(probe);
        EXPECT_EQ(probe.outcome(), c.outcome);
        EXPECT_THAT(probe.error(), HasSubstr(c.error));
    }
}

TEST(Probe, ChecksTheAccessibilityBusItWasGiven) {
    // Listening once the bus has answered Hello and the registry's ping, answered or refused:
    // the registry is up before the bridge starts.
    for (const bool registry : {true, false}) {
        FakeBus bus;
        Probe probe("", bus.address(), true);
        bus.accept();
        bus.send("OK 0123\r\n" + reply(1, "s", string_arguments({":1.1"})));
        drive(probe);
        EXPECT_EQ(probe.outcome(), Probe::Outcome::Pending) << "before the registry answered";
        bus.send(reply(6, "", "", !registry));
        drive(probe);
        EXPECT_EQ(probe.outcome(), Probe::Outcome::Listening) << registry;
        EXPECT_EQ(probe.bus_address(), bus.address());
    }

    FakeBus refusing;
    Probe refused("", refusing.address(), true);
    refusing.accept();
    refusing.send("REJECTED EXTERNAL\r\n");
    drive(refused);
    EXPECT_EQ(refused.outcome(), Probe::Outcome::Failed);
    EXPECT_THAT(refused.error(), HasSubstr("the bus refused us: REJECTED"));
}

// A signal as the session's bus delivers it, with its first argument.
std::string signal_message(std::string_view interface, std::string_view member,
                           std::string_view first, std::string_view signature) {
    std::string m = method_call(9, ":1.1", "/org/a11y/bus", interface, member, signature,
                                string_arguments({first}));
    m[1] = static_cast<char>(Message::Signal);
    return m;
}

TEST(Probe, AWatcherSaysWhenTheSettingOrItsBusChanges) {
    const struct {
        const char* what;
        std::string signal;
        bool changed;
    } cases[] = {
        {"the setting",
         signal_message("org.freedesktop.DBus.Properties", "PropertiesChanged", "org.a11y.Status",
                        "s"),
         true},
        {"another interface's properties",
         signal_message("org.freedesktop.DBus.Properties", "PropertiesChanged", "org.other", "s"),
         false},
        {"the bus's service",
         signal_message("org.freedesktop.DBus", "NameOwnerChanged", "org.a11y.Bus", "s"), true},
        {"another name's owner",
         signal_message("org.freedesktop.DBus", "NameOwnerChanged", "org.other", "s"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeBus bus;
        const auto watcher = Probe::watcher(bus.address());
        bus.accept();
        bus.send("OK 0123\r\n" + reply(1, "s", string_arguments({":1.1"})));
        drive(*watcher);
        EXPECT_EQ(watcher->outcome(), Probe::Outcome::Pending);
        // Two in one read: the second is kept for after the first is answered.
        bus.send(c.signal + c.signal);
        drive(*watcher);
        EXPECT_EQ(watcher->outcome(),
                  c.changed ? Probe::Outcome::Changed : Probe::Outcome::Pending);
        watcher->rearm();
        EXPECT_EQ(watcher->outcome(),
                  c.changed ? Probe::Outcome::Changed : Probe::Outcome::Pending);
        watcher->rearm();
        EXPECT_EQ(watcher->outcome(), Probe::Outcome::Pending);
    }
}

}  // namespace
}  // namespace forms::a11ybus
