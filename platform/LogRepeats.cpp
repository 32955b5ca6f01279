/*
 * Keeps one Entry per key and decides for each line whether it goes to Log or is only counted.
 * Counts come out when a later Write finds the interval over, or through Flush or FlushAll. There
 * is no timer, so a key that falls silent needs Flush to report its count, and all times passed in
 * must come from one clock in seconds.
 */
#include "platform/LogRepeats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kv {

LogRepeats::LogRepeats(double intervalSeconds, std::size_t mostKeys) : interval_(intervalSeconds), mostKeys_(mostKeys) {}

void LogRepeats::WriteCount(const std::string& key, Entry& e) {
    if (e.counted == 0) return;
    const long seconds = std::lround(interval_);
    Log::Write(e.level, key + ": " + std::to_string(e.counted) + " more in the last " + std::to_string(seconds) +
                            " s; the last: " + e.last);
    e.counted = 0;
}

void LogRepeats::Write(LogLevel level, const std::string& key, const std::string& text, double now) {
    auto it = keys_.find(key);
    if (it == keys_.end()) {
        // Only new keys are affected; known ones carry on as before. The overflow entry comes on
        // top, so the map can hold mostKeys_ + 1.
        if (keys_.size() >= mostKeys_) {
            // Counted only: the overflow key never writes a line of its own before its count.
            auto overflow = keys_.try_emplace(kLogRepeatsOverflowKey, Entry{now, 0, level, {}}).first;
            Count(overflow->second, level, text);
            return;
        }
        keys_[key] = Entry{now, 0, level, {}};
        Log::Write(level, text);
        return;
    }
    Entry& e = it->second;
    // With an interval of 10 started at 100, a line at 109 is counted, while one at 110 writes the
    // count and then itself. The count must go first, as the new Entry discards it.
    if (now - e.since >= interval_) {
        WriteCount(key, e);
        e = Entry{now, 0, level, {}};
        Log::Write(level, text);
        return;
    }
    Count(e, level, text);
}

void LogRepeats::Count(Entry& e, LogLevel level, const std::string& text) {
    ++e.counted;
    // Relies on LogLevel running from Info up to Error: the summary takes the most severe level it
    // covers.
    e.level = std::max(e.level, level);
    e.last = text;
}

void LogRepeats::Flush(double now) {
    std::vector<std::string> quiet;
    for (auto& [key, e] : keys_) {
        if (now - e.since < interval_) continue;
        if (e.counted == 0) {
            // Erased after the loop, because erasing the current element would break the
            // iteration.
            quiet.push_back(key);
            continue;
        }
        WriteCount(key, e);
        // The key stays for one more interval, so a line arriving right after the summary is
        // counted and not written.
        e.since = now;  // a new interval, in which nothing has been written yet
        e.last.clear();
    }
    for (const std::string& k : quiet) keys_.erase(k);
}

void LogRepeats::FlushAll() {
    for (auto& [key, e] : keys_) WriteCount(key, e);
    keys_.clear();
}

}  // namespace kv
