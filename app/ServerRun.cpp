/*
 * Runs the headless server from launch to final save, and does the work a client needs before and
 * after its run. Both sides read the password from a file and hand their settings to the scene
 * through the static NetworkSceneOptions, which is filled before the game scene is loaded.
 * RunServer then drives and paces the frames itself, while a client's frames run elsewhere,
 * between PrepareClient and ClientConnectFailure. Startup errors go to stderr and end in a false
 * result or exit code 1.
 */
#include "app/ServerRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/StopSignals.h"
#include "content/storage/ChunkDataFiles.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/NetworkScene.h"
#include "game/Scenes.h"
#include "interaction/ConnectionInitializer.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/net/NetHost.h"

namespace kv {

// Returns nullopt with error filled in when the file can't be read or its first line is empty; on
// success error is left untouched.
std::optional<std::string> ReadPasswordFile(const std::string& path, std::string& error) {
    FileResult<std::string> text = Files::ReadText(path, kLargestPasswordFile);
    if (!text) {
        error = "--password-file: " + text.error;
        return std::nullopt;
    }
    std::string password = *text.value;
    // Cutting at either character handles both line endings: "abc\r\nnote" gives "abc". Spaces are
    // kept as part of the password.
    const std::size_t end = password.find_first_of("\r\n");
    if (end != std::string::npos) password.resize(end);
    if (password.empty()) {
        error = "--password-file: " + path + " holds no password on its first line";
        return std::nullopt;
    }
    struct stat st {};
    // The mask 077 covers the group and other permission bits: mode 0640 leaves 040 and warns,
    // 0600 leaves 0. This never refuses the file, and a failed stat just skips the warning.
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
        Log::Warning("The password file " + path + " can be read by others; chmod 600 it");
    return password;
}

// Accepts "name", "name:4000", "::1", "[::1]" and "[::1]:4000". host and port may already be
// changed when it returns false, so use them only after true.
bool ParseServerAddress(const std::string& text, int defaultPort, std::string& host, int& port) {
    std::string portText;
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        if (close + 1 < text.size()) {
            if (text[close + 1] != ':') return false;
            portText = text.substr(close + 2);
        }
    } else {
        const std::size_t colon = text.rfind(':');
        // Exactly one colon separates host and port. With two or more, as in "::1", the whole text
        // is the host, so an IPv6 address needs brackets to carry a port.
        if (colon != std::string::npos && text.find(':') == colon) {
            host = text.substr(0, colon);
            portText = text.substr(colon + 1);
        } else {
            host = text;  // a bare IPv6 address, or a name
        }
    }
    if (host.empty()) return false;
    port = defaultPort;
    // The second test catches a colon with nothing after it: "name:" enters the block with an
    // empty portText and is refused instead of getting the default port.
    if (!portText.empty() || (text.find(':') != std::string::npos && text.back() == ':')) {
        int p = 0;
        auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), p);
        // Requiring ptr to reach the end refuses trailing characters such as "80x"; a number too
        // large for int is reported through ec.
        if (ec != std::errc() || ptr != portText.data() + portText.size() || p < 1 || p > 65535) return false;
        port = p;
    }
    return true;
}

// Does nothing without --connect; with it, cl.passwordFile must hold a value. The options are
// written after both checks pass, so a failure leaves them as they were.
bool PrepareClient(const CommandLine& cl) {
    if (!cl.connect) return true;
    std::string error;
    std::optional<std::string> password = ReadPasswordFile(*cl.passwordFile, error);
    if (!password) {
        std::fprintf(stderr, "kavelt: %s\n", error.c_str());
        return false;
    }
    std::string host;
    int port = 0;
    if (!ParseServerAddress(*cl.connect, NetworkSceneOptions::kDefaultPort, host, port)) {
        std::fprintf(stderr, "kavelt: --connect: \"%s\" is not an address HOST[:PORT]\n", cl.connect->c_str());
        return false;
    }
    NetworkSceneOptions::mode = NetworkSceneOptions::Mode::Client;
    NetworkSceneOptions::host = host;
    NetworkSceneOptions::port = port;
    NetworkSceneOptions::password = *password;
    return true;
}

// Meant for after the last frame, when the connection may still be pending; nullopt means no
// failure was found.
std::optional<std::string> ClientConnectFailure() {
    net::NetHost* host = ConnectionInitializer::Host;
    if (host) {
        // The wait ends one second after the host's own connectSeconds, and the steady clock keeps
        // changes of the system time from stretching it.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration<double>(host->limits.connectSeconds + 1);
        // Someone who stops the run does not wait for the outcome.
        while (host->IsConnecting() && !StopRequested() && std::chrono::steady_clock::now() < deadline) host->Poll(0.05);
    }
    // A recorded reason comes first because it says more than the general messages below.
    if (!ConnectionInitializer::ConnectFailure.empty()) return ConnectionInitializer::ConnectFailure;
    if (!host) return std::string("the run ended before connecting began (it starts on the second frame)");
    if (host->IsConnecting()) return std::string("the run was stopped before the connection was made");
    return std::nullopt;
}

// Ends the run once a failure is recorded, instead of playing on without a server;
// ClientConnectFailure then supplies the message.
void ClientConnectWatch::SampleInput() {
    if (!ConnectionInitializer::ConnectFailure.empty()) rt_.Quit();
}

namespace {

// Takes its vector by value so that sorting leaves the caller's order alone. With 200 values, q
// 0.5 reads index 100; q 1.0 would give 200 and is clamped to 199, the maximum.
double Percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int RunServer(const CommandLine& cl) {
    if (std::optional<std::string> err = CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    std::string error;
    std::optional<std::string> password = ReadPasswordFile(*cl.passwordFile, error);
    if (!password) {
        std::fprintf(stderr, "kavelt: %s\n", error.c_str());
        return 1;
    }
    NetworkSceneOptions::mode = NetworkSceneOptions::Mode::Server;
    NetworkSceneOptions::port = cl.port.value_or(NetworkSceneOptions::kDefaultPort);
    NetworkSceneOptions::password = *password;
    NetworkSceneOptions::maxPlayers = cl.maxPlayers.value_or(8);
    NetworkSceneOptions::idleSeconds = cl.idleTimeout.value_or(net::NetLimits{}.idleSeconds);
    NetworkSceneOptions::serverLimits = cl.limits;
    Engine::SetWorldName(cl.world.value_or("server"));
    // The server holds the world only: no player, camera or HUD of its own.
    GameSceneOptions::worldOnly = true;

    Runtime runtime(std::make_unique<RealClock>());
    SignalWatch signals(runtime);
    runtime.AddService(&signals);
    RegisterScenes(runtime);
    Log::Info("Kavelt server for world \"" + Engine::WorldName + "\", data folder " + Files::DataFolder());
    runtime.LoadSceneNow(kGameScene);

    // A frame every 1/60 s; what the frame itself took is the figure that matters.
    constexpr double kFrame = 1.0 / 60;
    // One entry per frame, so its size also serves as the frame counter for --frames.
    std::vector<double> frameMs;
    auto next = std::chrono::steady_clock::now();
    bool started = false;
    while (!runtime.HasQuit() && (cl.frames < 0 || static_cast<std::int64_t>(frameMs.size()) < cl.frames)) {
        const auto t0 = std::chrono::steady_clock::now();
        runtime.RunFrame();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        // Checked once, after the third frame. A run that ends earlier leaves started false and
        // takes the error exit below, without saving.
        if (frameMs.size() == 3) {
            started = ConnectionInitializer::Host && ConnectionInitializer::Host->IsServer();
            if (!started) break;
        }
        // The cast is needed because a steady_clock time point doesn't accept a fractional
        // duration. Advancing next by a fixed step, not from the current time, keeps small sleep
        // errors from adding up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(kFrame));
        const auto now = std::chrono::steady_clock::now();
        if (next < now) next = now;  // a slow frame does not make the next ones rush
        std::this_thread::sleep_until(next);
    }
    if (!started) {
        std::fprintf(stderr, "kavelt: the server did not start (see the log)\n");
        return 1;
    }
    // Saves while runtime, and with it the loaded scene, still exists. A failure doesn't return at
    // once: the figures are still printed, and the exit code becomes 1.
    const bool saved = ChunkDataFiles::SaveAllChunksInstant();
    if (saved) Log::Info("Server: world \"" + Engine::WorldName + "\" saved");
    else {
        Log::Error("Server: world \"" + Engine::WorldName + "\" could not be saved completely");
        std::fprintf(stderr, "kavelt: the server's world was not saved: %s\n", ChunkDataFiles::LastSaveShortfall.c_str());
    }
    std::printf("Server: %zu frames, frame time p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, max %.2f ms; %zu chunks loaded; world %s\n",
                frameMs.size(), Percentile(frameMs, 0.5), Percentile(frameMs, 0.95), Percentile(frameMs, 0.99),
                Percentile(frameMs, 1.0), ChunkManager::Chunks.size(), saved ? "saved" : "NOT saved");
    std::fflush(stdout);
    return saved ? 0 : 1;
}

}  // namespace kv
