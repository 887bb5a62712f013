// What a face's events window lists: the log's lines, newest last, at most kCapacity of them
// (the oldest go first); timer ticks shown whole or folded into one line a second
// ("timBall_Timer ×10, shpBall.Top 3693 → 2838"); paused, when the list stays as it is while
// the log goes on, and cleared. Toolkit-free: a face shows lines() and follows take_changes().
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "forms/event_wording.h"

namespace forms {

class EventList final : public EventObserver {
  public:
    static constexpr std::size_t kCapacity = 10000;

    void logged(const LogEntry& entry) override;

    const std::deque<std::string>& lines() const { return shown_; }
    bool paused() const { return paused_; }
    bool timer_events() const { return timer_events_; }
    // Paused: lines() stays as it is; the entries that come meanwhile are listed on resuming.
    void set_paused(bool paused);
    // False: each second's ticks of one timer are one line.
    void set_timer_events(bool shown);
    void clear();

    // How lines() changed since the last call: `dropped` lines went from the front, then the
    // lines from index `from` on are new or replaced; `reset`: list them all afresh.
    struct Changes {
        bool any = false;
        bool reset = false;
        std::size_t dropped = 0;
        std::size_t from = 0;
    };
    Changes take_changes();

  private:
    // One worded line and, for folding, what it was.
    struct Record {
        LogLine line;
        LogEntry::What what{};
        std::string handler;  // of an event
        std::string call;     // of a write: "shpBall.Top"
        std::string previous, value;
    };
    // Ticks being folded into the last line.
    struct Fold {
        bool open = false;
        long long second = -1;
        std::string handler;
        long long time = 0;
        int ticks = 0;
        int beeps = 0;
        struct Change {
            std::string call, first, last;
        };
        std::vector<Change> changes;
    };

    void render(const Record& record);
    void render_pending();
    void push(std::string line);
    void replace_last(std::string line);
    std::string fold_text() const;
    void rebuild();

    LogWording wording_;
    std::deque<Record> records_;
    std::size_t first_record_ = 0;  // the sequence number of records_.front()
    std::size_t rendered_ = 0;      // sequence number of the first record not yet listed
    std::deque<std::string> shown_;
    Fold fold_;
    bool in_timer_event_ = false;  // the record being listed belongs to a folded tick
    bool paused_ = false;
    bool timer_events_ = true;
    Changes changes_;
    std::size_t keep_ = 0;  // lines at the front that the face still lists unchanged
};

}  // namespace forms
