// The event log in words, the same on every face: one line per event, value read or written,
// refusal, beep and error, indented by nesting, in the program's own terms:
//
//   0.000  cmdRun_Click
//            timClock.Enabled is False
//            timClock.Enabled = True  (was False)
//            cmdRun.Caption = "Stop"  (was "Run")
//
// and the same entries as JSON, one object a line, for scripts.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/event_log.h"

namespace forms {

// One line of the log, before it is laid out.
struct LogLine {
    long long time = 0;  // of the outermost event it belongs to, in milliseconds
    int depth = 0;       // handlers running around it; 0: an outermost event
    std::string text;    // without time or indentation: "shpBall.Top = 3608 (was 3693)"
    // The outermost event it belongs to was a timer's tick.
    bool timer = false;
    // It starts an outermost event (or stands alone outside any handler).
    bool starts() const { return depth == 0; }
};

// A value as the runtime converts it to text, on one line: True, " 7", "Stop", 0x00FF0000.
std::string log_value(const Value& value);
// Seconds with three decimals: "4.400".
std::string log_time(long long milliseconds);
// The line laid out: the time before an outermost line, the others indented under it.
std::string layout(const LogLine& line);

// Follows the entries' nesting and words them.
class LogWording {
  public:
    // The line an entry adds, if any (a handler's start and end add none: the indentation
    // shows them).
    bool add(const LogEntry& entry, LogLine& line);
    int depth() const { return depth_; }

  private:
    int depth_ = 0;
    long long event_time_ = 0;
    bool timer_ = false;
};

// The same entries as JSON objects, one a line without its newline:
// {"time":0.100,"depth":1,"what":"write","control":"shpBall","property":"Top",
//  "type":"Single","value":3608,"previous":3693}
class JsonWording {
  public:
    std::string add(const LogEntry& entry);

  private:
    int depth_ = 0;
};

// The log written as it happens, one line at a time, each line to `write` whole with its
// newline. Once `write` fails (its reader went away) nothing more is worded or written; the
// program goes on.
class LogWriter final : public EventObserver {
  public:
    enum class Format { Text, Json };
    LogWriter(Format format, std::function<bool(std::string_view line)> write)
        : format_(format), write_(std::move(write)) {}
    void logged(const LogEntry& entry) override;
    bool writing() const { return writing_; }

  private:
    Format format_;
    std::function<bool(std::string_view)> write_;
    LogWording text_;
    JsonWording json_;
    bool writing_ = true;
};

}  // namespace forms
