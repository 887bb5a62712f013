#include "forms/event_wording.h"

#include <cmath>
#include <cstdio>

#include "forms/control.h"

namespace forms {

std::string_view what_name(LogEntry::What what) {
    switch (what) {
        case LogEntry::What::EventRaised:
            return "event";
        case LogEntry::What::HandlerStarted:
            return "start";
        case LogEntry::What::HandlerEnded:
            return "end";
        case LogEntry::What::Read:
            return "read";
        case LogEntry::What::Written:
            return "write";
        case LogEntry::What::ReadRefused:
            return "read refused";
        case LogEntry::What::WriteRefused:
            return "write refused";
        case LogEntry::What::Beep:
            return "beep";
        case LogEntry::What::RuntimeError:
            return "error";
    }
    return "?";
}

namespace {}  // namespace

std::string log_value(const Value& value) {
    std::string text;
    for (const char c : describe(value)) {
        switch (c) {
            case '\n':
                text += "\\n";
                break;
            case '\r':
                text += "\\r";
                break;
            case '\t':
                text += "\\t";
                break;
            default:
                text += c;
        }
    }
    return text;
}

namespace {

std::string call_text(const LogEntry& entry) {
    return entry.control->name() + "." + std::string(prop_name(entry.prop));
}

// The name the event binds to: <control>_<Event>, Form_<Event> for the window's own.
std::string event_text(const LogEntry& entry) {
    const Control& control = *entry.control;
    const std::string owner = control.container() == nullptr ? "Form" : control.name();
    return owner + "_" + std::string(event_name(entry.event));
}

// Writes line up their "(was ...)" when their left sides are short.
constexpr std::size_t kWriteColumn = 24;

}  // namespace

std::string log_time(long long milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", milliseconds / 1000, milliseconds % 1000);
    return text;
}

std::string layout(const LogLine& line) {
    std::string time = log_time(line.time);
    if (line.depth == 0) return time + "  " + line.text;
    return std::string(time.size() + 2 + 2 * static_cast<std::size_t>(line.depth), ' ') + line.text;
}

bool LogWording::add(const LogEntry& entry, LogLine& line) {
    using W = LogEntry::What;
    if (entry.what == W::HandlerStarted) {
        ++depth_;
        return false;
    }
    if (entry.what == W::HandlerEnded) {
        if (depth_ > 0) --depth_;
        return false;
    }
    if (depth_ == 0) {
        event_time_ = entry.time;
        timer_ = entry.what == W::EventRaised && entry.event == Event::Timer;
    }
    line.time = event_time_;
    line.depth = depth_;
    line.timer = timer_;
    switch (entry.what) {
        case W::EventRaised:
            line.text = entry.handler.empty() ? event_text(entry) + " (no handler)"
                                              : std::string(entry.handler);
            break;
        case W::Read:
            line.text = call_text(entry) + " is " + log_value(*entry.value);
            break;
        case W::Written: {
            line.text = call_text(entry) + " = " + log_value(*entry.value);
            if (line.text.size() < kWriteColumn) line.text.resize(kWriteColumn, ' ');
            line.text += " (was " + log_value(*entry.previous) + ")";
            break;
        }
        case W::ReadRefused:
            line.text = call_text(entry) + " cannot be read: " + std::string(entry.reason);
            break;
        case W::WriteRefused:
            line.text = call_text(entry) + " = " + log_value(*entry.value) +
                        " refused: " + std::string(entry.reason);
            break;
        case W::Beep:
            line.text = "Beep";
            break;
        case W::RuntimeError:
            line.text = std::string(entry.reason);
            depth_ = 0;  // the program ends: no handler returns
            break;
        case W::HandlerStarted:
        case W::HandlerEnded:
            break;
    }
    return true;
}

namespace {

void json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void json_field(std::string& out, std::string_view key, std::string_view text) {
    out += ",\"";
    out += key;
    out += "\":";
    json_string(out, text);
}

// Numbers and Booleans as JSON's own; strings as strings; colours, fonts and pictures as the
// runtime words them.
void json_value(std::string& out, std::string_view key, const Value& value) {
    out += ",\"";
    out += key;
    out += "\":";
    if (const auto* s = std::get_if<std::string>(&value)) {
        json_string(out, *s);
    } else if (const auto* b = std::get_if<Boolean>(&value)) {
        out += *b ? "true" : "false";
    } else if (const auto* f = std::get_if<Single>(&value); f && !std::isfinite(*f)) {
        json_string(out, describe(value));  // JSON has no infinities
    } else if (std::holds_alternative<Integer>(value) || std::holds_alternative<Long>(value) ||
               std::holds_alternative<Single>(value)) {
        out += describe(value);
    } else {
        json_string(out, describe(value));
    }
}

}  // namespace

std::string JsonWording::add(const LogEntry& entry) {
    using W = LogEntry::What;
    if (entry.what == W::HandlerEnded && depth_ > 0) --depth_;
    std::string out = "{\"time\":" + log_time(entry.time) + ",\"depth\":" + std::to_string(depth_);
    json_field(out, "what", what_name(entry.what));
    if (entry.control) {
        json_field(out, "control", entry.control->name());
        if (entry.what == W::EventRaised) {
            json_field(out, "event", event_name(entry.event));
        } else {
            json_field(out, "property", prop_name(entry.prop));
        }
    }
    if (!entry.handler.empty()) json_field(out, "handler", entry.handler);
    if (entry.value) {
        json_field(out, "type", type_name(type_of(*entry.value)));
        json_value(out, "value", *entry.value);
    }
    if (entry.previous) json_value(out, "previous", *entry.previous);
    if (!entry.reason.empty()) {
        json_field(out, entry.what == W::RuntimeError ? "message" : "reason", entry.reason);
    }
    out += '}';
    if (entry.what == W::HandlerStarted) ++depth_;
    if (entry.what == W::RuntimeError) depth_ = 0;
    return out;
}

void LogWriter::logged(const LogEntry& entry) {
    if (!writing_) return;
    std::string line;
    if (format_ == Format::Json) {
        line = json_.add(entry);
    } else {
        LogLine text;
        if (!text_.add(entry, text)) return;
        line = layout(text);
    }
    line += '\n';
    writing_ = write_(line);
}

}  // namespace forms
