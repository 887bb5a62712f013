#include "forms/event_list.h"

#include <algorithm>

#include "forms/control.h"

namespace forms {

void EventList::logged(const LogEntry& entry) {
    Record record;
    if (!wording_.add(entry, record.line)) return;
    record.what = entry.what;
    if (entry.what == LogEntry::What::EventRaised) record.handler = record.line.text;
    if (entry.what == LogEntry::What::Written) {
        record.call = entry.control->name() + "." + std::string(prop_name(entry.prop));
        record.previous = log_value(*entry.previous);
        record.value = log_value(*entry.value);
    }
    records_.push_back(std::move(record));
    if (records_.size() > kCapacity) {
        records_.pop_front();
        ++first_record_;
        rendered_ = std::max(rendered_, first_record_);
    }
    if (!paused_) render_pending();
}

void EventList::render_pending() {
    const std::size_t end = first_record_ + records_.size();
    for (; rendered_ < end; ++rendered_) render(records_[rendered_ - first_record_]);
}

void EventList::render(const Record& record) {
    using W = LogEntry::What;
    if (record.line.starts()) {
        in_timer_event_ = false;
        if (!timer_events_ && record.line.timer && record.what == W::EventRaised) {
            const long long second = record.line.time / 1000;
            in_timer_event_ = true;
            if (fold_.open && fold_.second == second && fold_.handler == record.handler) {
                ++fold_.ticks;
                replace_last(fold_text());
                return;
            }
            fold_ = Fold{true, second, record.handler, record.line.time, 1, 0, {}};
            push(fold_text());
            return;
        }
        fold_.open = false;
        push(layout(record.line));
        return;
    }
    if (in_timer_event_) {
        switch (record.what) {
            case W::Read:
                return;  // a tick's reads are the same every time: the fold leaves them out
            case W::Beep:
                ++fold_.beeps;
                replace_last(fold_text());
                return;
            case W::Written: {
                auto found = std::find_if(fold_.changes.begin(), fold_.changes.end(),
                                          [&](const auto& c) { return c.call == record.call; });
                if (found == fold_.changes.end()) {
                    fold_.changes.push_back({record.call, record.previous, record.value});
                } else {
                    found->last = record.value;
                }
                replace_last(fold_text());
                return;
            }
            default:
                // A refusal, an error or a nested event is shown whole, and ends the fold.
                in_timer_event_ = false;
                fold_.open = false;
                break;
        }
    }
    push(layout(record.line));
}

std::string EventList::fold_text() const {
    std::string text =
        log_time(fold_.time) + "  " + fold_.handler + " \u00d7" + std::to_string(fold_.ticks);
    for (const auto& change : fold_.changes) {
        text += ", " + change.call + " " + change.first + " \u2192 " + change.last;
    }
    if (fold_.beeps > 0) text += ", Beep \u00d7" + std::to_string(fold_.beeps);
    return text;
}

void EventList::push(std::string line) {
    changes_.any = true;
    shown_.push_back(std::move(line));
    if (shown_.size() > kCapacity) {
        shown_.pop_front();
        if (keep_ > 0) {
            --keep_;
            ++changes_.dropped;
        }
    }
}

void EventList::replace_last(std::string line) {
    changes_.any = true;
    keep_ = std::min(keep_, shown_.size() - 1);
    shown_.back() = std::move(line);
}

void EventList::set_paused(bool paused) {
    paused_ = paused;
    if (!paused_) render_pending();
}

void EventList::set_timer_events(bool shown) {
    if (shown == timer_events_) return;
    timer_events_ = shown;
    rebuild();
}

void EventList::clear() {
    first_record_ += records_.size();
    records_.clear();
    rendered_ = first_record_;
    rebuild();
}

void EventList::rebuild() {
    shown_.clear();
    fold_ = {};
    in_timer_event_ = false;
    changes_ = {true, true, 0, 0};
    keep_ = 0;
    const std::size_t end = rendered_;
    for (std::size_t at = first_record_; at < end; ++at) render(records_[at - first_record_]);
}

EventList::Changes EventList::take_changes() {
    Changes changes = changes_;
    changes.from = keep_;
    changes_ = {};
    keep_ = shown_.size();
    return changes;
}

}  // namespace forms
