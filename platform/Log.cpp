/*
 * Sends each log line to the registered captures, to stderr while echo is on, and to the log file
 * while one is open. Info, Warning and Error all go through Write, which also counts the file's
 * bytes and rotates it when the limit is reached. Everything shares one LogState without a lock,
 * so calls from several threads need outside ordering.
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
    std::size_t fileBytes = 0;  // of the open file, counted as it grows
    std::size_t maxBytes = Log::kDefaultFileBytes;
    int keep = Log::kDefaultKeptFiles;
    bool echo = true;
    // Not owned: a capture adds itself when constructed and removes itself when destroyed, so the
    // pointers stay valid.
    std::vector<LogCapture*> captures;
    int debugPauses = 0;
};

// Built on first use, so logging also works from the constructors of other static objects.
LogState& State() {
    static LogState s;
    return s;
}

std::FILE* OpenForAppend(const std::string& path, std::size_t& size) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return nullptr;
    size = 0;
    // The end is sought explicitly because the initial position in append mode is not the same on
    // every C library. If it cannot be read, counting starts at 0.
    if (std::fseek(f, 0, SEEK_END) == 0)
        if (long at = std::ftell(f); at > 0) size = static_cast<std::size_t>(at);
    return f;
}

// FILE.(keep-1) -> FILE.keep, ..., FILE -> FILE.1, then a new FILE. When the new file cannot be
// opened the log goes on without a file (stderr and captures still get every line).
void Rotate(LogState& s) {
    std::fclose(s.file);
    s.file = nullptr;
    // Runs from the highest number down so that no file lands on one not yet moved. With keep at
    // 3, .2 becomes .3, replacing the oldest, then .1 becomes .2. Failed renames are ignored, as
    // the numbered files do not exist at first.
    for (int i = s.keep - 1; i >= 1; --i)
        std::rename((s.path + "." + std::to_string(i)).c_str(), (s.path + "." + std::to_string(i + 1)).c_str());
    std::rename(s.path.c_str(), (s.path + ".1").c_str());
    s.file = OpenForAppend(s.path, s.fileBytes);
    if (!s.file && s.echo)
        std::fprintf(stderr, "[error] Cannot open the log file %s again after rotating it: %s\n", s.path.c_str(),
                     std::strerror(errno));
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
    for (LogCapture* c : s.captures) c->entries_.push_back({level, text});
    if (s.echo) std::fprintf(stderr, "[%s] %s\n", LevelName(level), text.c_str());
    if (s.file) {
        char stamp[32];
        std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        const int n = std::fprintf(s.file, "%s [%s] %s\n", stamp, LevelName(level), text.c_str());
        // Flushed per line, so a crash of the process does not lose lines still in the stdio
        // buffer.
        std::fflush(s.file);
        if (n > 0) s.fileBytes += static_cast<std::size_t>(n);
        // Checked after writing, so a line is not split between files and a file may pass the
        // limit by its last line.
        if (s.fileBytes >= s.maxBytes) Rotate(s);
    }
}

bool Log::OpenFile(const std::string& path) {
    // Closing first means a failed open leaves no file, and the error below reaches only stderr
    // and the captures.
    CloseFile();
    LogState& s = State();
    std::size_t size = 0;
    std::FILE* f = OpenForAppend(path, size);
    if (!f) {
        Error("Cannot open the log file " + path + ": " + std::strerror(errno));
        return false;
    }
    s.file = f;
    s.path = path;
    s.fileBytes = size;
    if (s.fileBytes >= s.maxBytes) Rotate(s);  // a full file from an earlier run
    return true;
}

void Log::CloseFile() {
    LogState& s = State();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}

const std::string& Log::FilePath() { return State().path; }

void Log::SetFileRotation(std::size_t maxBytes, int keep) {
    LogState& s = State();
    // A limit of 0 becomes 1, which gives every line its own file. New settings do not rotate at
    // once; they apply from the next write or open.
    s.maxBytes = std::max<std::size_t>(maxBytes, 1);
    s.keep = std::max(keep, 1);
}

void Log::SetEchoToStderr(bool on) { State().echo = on; }

LogCapture::LogCapture() { State().captures.push_back(this); }

LogCapture::~LogCapture() {
    auto& c = State().captures;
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
