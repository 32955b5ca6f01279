/*
 * Fans each log entry out to the active captures, stderr and an optional file, all kept in one
 * shared LogState. Info, Warning and Error go through Write. LogCapture objects enter and leave
 * the capture list themselves, and Write appends to their entries directly.
 */
#include "platform/Log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kv {
namespace {

struct LogState {
    std::FILE* file = nullptr;
    std::string path;
    bool echo = true;
    std::vector<LogCapture*> captures;
    int debugPauses = 0;
};

LogState& State() {
    static LogState s;
    return s;
}

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::Info(const std::string& text) { Write(LogLevel::Info, text); }
void Log::Warning(const std::string& text) { Write(LogLevel::Warning, text); }
void Log::Error(const std::string& text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, const std::string& text) {
    LogState& s = State();
    // Captures record even with the echo off and no file open.
    for (LogCapture* c : s.captures) c->entries_.push_back({level, text});
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), text.c_str());
    if (s.file) {
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(s.file, "%s [%s] %s\n", stamp, LevelName(level), text.c_str());
        // Flushed after each line, so that what was logged has left the process's buffer if it
        // crashes later.
        std::fflush(s.file);
    }
}

bool Log::OpenFile(const std::string& path) {
    // The old file is closed first, so after a failed open there is no log file, and the error
    // reaches only the captures and, with the echo on, stderr.
    CloseFile();
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        Error("Cannot open the log file " + path + ": " + std::strerror(errno));
        return false;
    }
    State().file = f;
    State().path = path;
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}

const std::string& Log::FilePath() { return State().path; }

void Log::SetEchoToStderr(bool on) { State().echo = on; }

// The list holds plain pointers, so the object must stay at this address until its destructor
// takes it out.
LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& c = State().captures;
    // Erasing by address lets captures end in any order.
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

bool LogCapture::Contains(LogLevel level, const std::string& text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.level == level && e.text == text; });
}

std::size_t LogCapture::Count(LogLevel level) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.level == level; }));
}

void RequestDebugPause() { ++State().debugPauses; }
int DebugPauseRequests() { return State().debugPauses; }

}  // namespace kv
