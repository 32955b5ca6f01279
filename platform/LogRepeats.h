#pragma once
// LogRepeats: keeps a flood of alike lines out of the log. Lines share a key (for example "the
// handshakes closed from one address"); the first line of a key in each interval is written as
// it is, the rest are only counted, and once the interval is over one line gives the count and
// the last of them. The caller's clock drives it, so tests can step it by hand.
#include <cstddef>
#include <map>
#include <string>

#include "platform/Log.h"

namespace kv {

class LogRepeats {
public:
    explicit LogRepeats(double intervalSeconds = 10, std::size_t mostKeys = 1024);

    // Writes text, or counts it when its key has already written in this interval. Past mostKeys
    // keys at once, new keys share one count, so many sources cannot flood the log either.
    void Write(LogLevel level, const std::string& key, const std::string& text, double now);
    // Writes the count of every key whose interval is over and forgets quiet keys.
    void Flush(double now);
    // Writes every count now (before shutting down).
    void FlushAll();

    void SetInterval(double seconds) { interval_ = seconds; }
    std::size_t Keys() const { return keys_.size(); }

private:
    struct Entry {
        double since = 0;           // start of this key's interval
        std::size_t counted = 0;    // lines held back in it
        LogLevel level = LogLevel::Info;
        std::string last;
    };
    void WriteCount(const std::string& key, Entry& e);
    static void Count(Entry& e, LogLevel level, const std::string& text);

    double interval_;
    std::size_t mostKeys_;
    std::map<std::string, Entry> keys_;
};

// The key that collects the lines of new keys while mostKeys are in use.
inline constexpr const char* kLogRepeatsOverflowKey = "Log: lines from further sources";

}  // namespace kv
