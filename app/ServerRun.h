#pragma once
// Playing together from the command line: the headless server (kavelt --server) and the set-up
// of the game as a client (kavelt --connect HOST[:PORT]).
#include <optional>
#include <string>

#include "app/CommandLine.h"

namespace kv {

// The password: the first line of the file, without its line end. Empty, unreadable: an error.
// A file others may read gets a warning.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error);

// HOST[:PORT] (IPv6 as [ADDR]:PORT); the port defaults to defaultPort.
bool ParseServerAddress(const std::string& text, int defaultPort, std::string& host, int& port);

// Runs the server until SIGINT or SIGTERM (or --frames), then saves the world. The exit code.
int RunServer(const CommandLine& cl);

// For --connect: puts the client's options in place for the game scene; false (and the reason
// printed) when they are unusable.
bool PrepareClient(const CommandLine& cl);

}  // namespace kv
