#pragma once
// A real `kavelt --server` process for loopback tests: started with posix_spawn (stdout and
// stderr to DIR/server.out and DIR/server.err, data in DIR/data), stopped with SIGTERM within a
// bounded wait, killed if a test ends without stopping it. RssKiB reads its resident memory.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kv::nettest {

// Starts a program with arguments, its output appended to out and err; -1 when it cannot start.
inline pid_t SpawnProcess(std::vector<std::string> args, const std::string& out, const std::string& err) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const bool ok = posix_spawn(&pid, args[0].c_str(), &files, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&files);
    return ok ? pid : -1;
}

// The exit code once the process has ended (-1 for a signal), or none while it runs.
inline std::optional<int> ExitedWith(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ServerProcess {
public:
    ServerProcess(const std::string& dir, int port, const std::string& passwordFile, std::vector<std::string> extra = {}) {
        const std::string bin = std::string(KAVELT_BIN_DIR) + "/kavelt";
        std::vector<std::string> args = {bin, "--server", "--port", std::to_string(port), "--world", "shared",
                                         "--password-file", passwordFile, "--data", dir + "/data"};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = SpawnProcess(args, dir + "/server.out", dir + "/server.err");
    }
    ~ServerProcess() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    bool ok() const { return pid_ > 0; }
    // SIGTERM, then the exit code (-1 if it did not end within the deadline).
    int Stop() {
        kill(pid_, SIGTERM);
        for (int i = 0; i < 2000; ++i) {
            if (std::optional<int> code = ExitedWith(pid_)) {
                waited_ = true;
                return *code;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    pid_t pid() const { return pid_; }
    // Resident memory in KiB (VmRSS of /proc), 0 when it cannot be read.
    long RssKiB() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }

private:
    pid_t pid_ = -1;
    bool waited_ = false;
};

}  // namespace kv::nettest
