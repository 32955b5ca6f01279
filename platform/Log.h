#pragma once
// Engine log: info, warnings and errors go to stderr, to the log file once one is opened,
// and to every active LogCapture (tests read them back). The file is rotated by size: past its
// limit it becomes FILE.1 (FILE.1 becomes FILE.2, and so on; the oldest goes) and a new FILE
// starts, so a flood of lines can never fill the disk.
#include <cstddef>
#include <string>
#include <vector>

namespace kv {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void Info(const std::string& text);
    static void Warning(const std::string& text);
    static void Error(const std::string& text);
    static void Write(LogLevel level, const std::string& text);

    // Appends to this file from now on; false (and the reason logged) when it cannot be opened.
    static bool OpenFile(const std::string& path);
    static void CloseFile();
    static const std::string& FilePath();
    // The size at which the file is rotated and how many rotated files are kept (at least 1).
    static void SetFileRotation(std::size_t maxBytes, int keep);
    static constexpr std::size_t kDefaultFileBytes = 4u << 20;
    static constexpr int kDefaultKeptFiles = 3;

    // stderr output can be silenced (tests keep their output readable).
    static void SetEchoToStderr(bool on);
};

// Records every entry written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& Entries() const { return entries_; }
    bool Contains(LogLevel level, const std::string& text) const;   // exact text
    std::size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend class Log;
    std::vector<LogEntry> entries_;
};

// Asks a development host to pause the game; outside one it only counts the request.
void RequestDebugPause();
int DebugPauseRequests();

}  // namespace kv
