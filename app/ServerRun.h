#pragma once
// Playing together from the command line: the headless server (kavelt --server) and the set-up
// of the game as a client (kavelt --connect HOST[:PORT]).
#include <cstddef>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "platform/Runtime.h"

namespace kv {

// The password: the first line of the file, without its line end. Empty, unreadable, not a
// regular file or larger than kLargestPasswordFile: an error. A file others may read gets a warning.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);
constexpr std::size_t kLargestPasswordFile = 64 * 1024;

// HOST[:PORT] (IPv6 as [ADDR]:PORT); the port defaults to defaultPort.
bool ParseServerAddress(const std::string& text, int defaultPort, std::string& host, int& port);

// Runs the server until SIGINT or SIGTERM (or --frames), then saves the world. The exit code.
int RunServer(const CommandLine& cl);

// For --connect: puts the client's options in place for the game scene; false (and the reason
// printed) when they are unusable.
bool PrepareClient(const CommandLine& cl);

// For --connect, once the run's frames are over: empty when the connection was made, else why
// not. An attempt still under way is waited for as long as connecting may take, so a run of a few
// frames, over before the address is even resolved, still learns the real outcome.
std::optional<std::string> ClientConnectFailure();

// A headless client has nothing to play once its connection has failed: its run ends there.
class ClientConnectWatch final : public FrameService {
public:
    explicit ClientConnectWatch(Runtime& rt) : rt_(rt) {}
    void SampleInput() override;

private:
    Runtime& rt_;
};

}  // namespace kv
