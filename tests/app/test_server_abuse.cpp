// A real `kavelt --server` process against hostile clients that hold the password, on loopback
// and bounded in time: one that claims to teleport and asks for chunks where it claims to be, one
// that asks for as many chunks as its range allows, and one that never reads what it is sent.
// Each is limited, and the server's chunks, region files and memory stay within a bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <thread>

#include "core/Index.h"
#include "interaction/KaveltMessages.h"
#include "platform/net/NetHost.h"
#include "tests/support/NetPump.h"
#include "tests/support/ServerProcess.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 16;  // assets/engine.json

// Memory bounds in KiB of resident memory. AddressSanitizer keeps freed memory aside (its
// quarantine), so there resident memory grows with every allocation and the bounds are wider.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kRssBound = 8;
#else
constexpr long kRssBound = 1;
#endif

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A client with the game's messages that only counts the chunk data it gets.
struct Hostile {
    std::unique_ptr<net::NetHost> host;
    int received = 0;
    bool lost = false;
    std::vector<std::pair<Index, std::size_t>> sizes;  // each chunk's data, in bytes

    Hostile() {
        net::MessageTable t = KaveltMessageTable(kSide);
        for (const net::MessageEntry& entry : std::vector<net::MessageEntry>(t.Entries())) t.SetHandler(entry.name, {});
        t.SetHandler(msg::ReceiveVoxelData, [this](net::PlayerId, const net::NetArgs& a) {
            ++received;
            sizes.emplace_back(Index(net::IntArg(a, 0), net::IntArg(a, 1), net::IntArg(a, 2)), net::BytesArg(a, 3).size());
        });
        host = std::make_unique<net::NetHost>(std::move(t));
        host->onConnectionLost = [this](const std::string&) { lost = true; };
    }
    // Connects, retrying while the server process starts.
    bool Connect(int port, const std::string& password) {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string failure;
            host->onConnectFailed = [&](const std::string& why) { failure = why; };
            host->Connect("127.0.0.1", port, password);
            nettest::PumpUntil([&] { return host->IsConnectedClient() || !failure.empty(); }, {host.get()});
            if (host->IsConnectedClient()) return true;
            host->Shutdown();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int Id() const { return host->OwnPlayer(); }
    void Call(const char* name, const net::NetArgs& args) { host->CallServer(name, args); }
    void Ask(Index c) { Call(msg::SendVoxelData, {Id(), c.x, c.y, c.z}); }
    void At(Index c, int range) {
        Call(msg::UpdatePlayerPosition, {Id(), c.x, c.y, c.z});
        Call(msg::UpdatePlayerRange, {Id(), range});
    }
};

// Relays one connection to the server. Once deaf, it takes nothing more from the server: to the
// server, the client has stopped reading (its receive buffer is kept small, so that shows soon).
class DeafRelay {
public:
    explicit DeafRelay(int serverPort) : serverPort_(serverPort) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listen_, 1);
        socklen_t n = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~DeafRelay() {
        stop_ = true;
        thread_.join();
        for (int fd : {listen_, client_, server_})
            if (fd >= 0) close(fd);
    }
    int Port() const { return port_; }
    void StopReading() { deaf_ = true; }

private:
    static bool WriteAll(int fd, const char* p, ssize_t n) {
        while (n > 0) {
            const ssize_t w = write(fd, p, static_cast<size_t>(n));
            if (w <= 0) return false;
            p += w, n -= w;
        }
        return true;
    }
    void Run() {
        pollfd l{listen_, POLLIN, 0};
        while (!stop_ && client_ < 0)
            if (poll(&l, 1, 20) > 0) client_ = accept(listen_, nullptr, nullptr);
        if (client_ < 0) return;
        server_ = socket(AF_INET, SOCK_STREAM, 0);
        const int small = 4096;
        setsockopt(server_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(serverPort_));
        if (connect(server_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        char buf[16384];
        while (!stop_) {
            pollfd fds[2] = {{client_, POLLIN, 0}, {server_, static_cast<short>(deaf_ ? 0 : POLLIN), 0}};
            if (poll(fds, 2, 20) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t r = read(fds[i].fd, buf, sizeof buf);
                if (r <= 0 || !WriteAll(i == 0 ? server_ : client_, buf, r)) return;
            }
        }
    }

    int serverPort_, port_ = 0;
    int listen_ = -1, client_ = -1, server_ = -1;
    std::atomic<bool> stop_{false}, deaf_{false};
    std::thread thread_;
};

struct ServerAbuseTest : testing::Test {
    std::string dir;
    std::string passwordFile;
    int port = 0;

    void SetUp() override {
        dir = testing::TempDir() + "kavelt_abuse_" + std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        passwordFile = dir + "/pw";
        std::ofstream(passwordFile) << "shared secret\n";
        fs::permissions(passwordFile, fs::perms::owner_read | fs::perms::owner_write);
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        port = 20000 + (getpid() + static_cast<int>(std::hash<std::string>{}(info->name()) % 5000)) % 20000;
    }
    void TearDown() override { fs::remove_all(dir); }

    // The server's own summary line: chunks it held when it stopped.
    long ChunksLoadedAtExit() {
        std::smatch m;
        const std::string out = ReadAll(dir + "/server.out");
        return std::regex_search(out, m, std::regex("; (\\d+) chunks loaded;")) ? std::stol(m[1]) : -1;
    }
    long RegionFiles(double* megabytes = nullptr) {
        long n = 0;
        double bytes = 0;
        if (fs::exists(dir + "/Worlds/shared"))
            for (const auto& e : fs::directory_iterator(dir + "/Worlds/shared"))
                if (e.path().string().ends_with(",.region")) ++n, bytes += static_cast<double>(e.file_size());
        if (megabytes) *megabytes = bytes / (1 << 20);
        return n;
    }
    std::string Log() { return ReadAll(dir + "/data/kavelt.log"); }
    // Prints the figures for the record and keeps them for the checks.
    void Figures(const char* what, long rssBefore, long rssAfter, long chunks) {
        double megabytes = 0;
        const long regions = RegionFiles(&megabytes);
        std::printf("[abuse] %s: server RSS %.1f MB -> %.1f MB (+%.1f MB), %ld chunks loaded at exit, %ld region files "
                    "(%.1f MB)\n",
                    what, rssBefore / 1024.0, rssAfter / 1024.0, (rssAfter - rssBefore) / 1024.0, chunks, regions, megabytes);
    }
};

// Polls the client for `seconds`, calling `step` every 10 ms, until done().
template <class Step, class Done>
void Drive(Hostile& h, double seconds, Step step, Done done) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next = Clock::now();
    while (Clock::now() < end && !done()) {
        if (Clock::now() >= next) {
            step();
            next += std::chrono::milliseconds(10);
        }
        h.host->Poll(0.001);
    }
}

TEST_F(ServerAbuseTest, AClientClaimingToTeleportIsHeldBackAndDroppedWhenItAsksForChunksThere) {
    nettest::ServerProcess server(dir, port, passwordFile);
    ASSERT_TRUE(server.ok());
    Hostile h;
    ASSERT_TRUE(h.Connect(port, "shared secret"));
    h.At({0, 0, 0}, 8);
    nettest::PumpRounds(200, {h.host.get()});
    const long rssBefore = server.RssKiB();
    int claim = 0;
    Drive(h, 8, [&] {
        // Every 10 ms a new place 1000 chunks on, and chunks asked for there: in its own region each.
        ++claim;
        h.At({claim * 1000, 0, 0}, 8);
        for (int z = 0; z < 4; ++z) h.Ask({claim * 1000, 0, z});
    }, [&] { return h.lost; });
    EXPECT_TRUE(h.lost) << "a teleporting client is dropped";
    const long rssAfter = server.RssKiB();
    EXPECT_EQ(server.Stop(), 0);
    const long chunks = ChunksLoadedAtExit(), regions = RegionFiles();
    Figures("claimed teleports", rssBefore, rssAfter, chunks);
    EXPECT_NE(Log().find("is farther than 10 chunks from the player at 0,0,0"), std::string::npos);
    EXPECT_LE(regions, 2);
    EXPECT_GE(chunks, 0);
    EXPECT_LE(chunks, 100);
    EXPECT_LT(rssAfter - rssBefore, kRssBound * 8 * 1024);
}

TEST_F(ServerAbuseTest, AClientAskingForEveryChunkInItsRangeGetsOnlyItsChunkBudget) {
    nettest::ServerProcess server(dir, port, passwordFile,
                                  {"--limit", "chunk-load-burst=300", "--limit", "chunk-loads-per-minute=600"});
    ASSERT_TRUE(server.ok());
    Hostile h;
    ASSERT_TRUE(h.Connect(port, "shared secret"));
    h.At({0, 0, 0}, 64);
    nettest::PumpRounds(200, {h.host.get()});
    const long rssBefore = server.RssKiB();
    // Chunks all over the cube it may ask for, never the same twice, with no more waiting than allowed.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(-66, 66);
    std::set<std::tuple<int, int, int>> asked;
    const auto start = Clock::now();
    Drive(h, 6, [&] {
        // At most 5 every 10 ms: under the server's limit of 600 messages a second.
        for (int sent = 0; sent < 5 && static_cast<int>(asked.size()) - h.received < 60;) {
            const Index c(pick(rng), pick(rng), pick(rng));
            if (!asked.insert({c.x, c.y, c.z}).second) continue;
            h.Ask(c);
            ++sent;
        }
    }, [] { return false; });
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_FALSE(h.lost);
    // The burst, then 10 a second.
    EXPECT_GE(h.received, 300);
    EXPECT_LE(h.received, 300 + static_cast<int>(10 * seconds) + 10);
    const long rssAfter = server.RssKiB();
    EXPECT_EQ(server.Stop(), 0);
    const long chunks = ChunksLoadedAtExit(), regions = RegionFiles();
    Figures("every chunk in range", rssBefore, rssAfter, chunks);
    EXPECT_LE(chunks, h.received + 20);
    EXPECT_LE(regions, h.received + 20);
    EXPECT_LT(rssAfter - rssBefore, kRssBound * 16 * 1024);
}

TEST_F(ServerAbuseTest, AClientThatNeverReadsGetsNoMoreChunksAndIsDroppedWhenItKeepsAsking) {
    // A known world: how soon the unread data passes what the sockets hold depends on its chunks.
    // A small backlog limit, so that the test need not wait for megabytes to pile up; the sockets
    // take a few megabytes on their own.
    setenv("KAVELT_RANDOM_SEED", "5", 1);
    nettest::ServerProcess server(dir, port, passwordFile, {"--limit", "chunk-backlog-bytes=16384"});
    unsetenv("KAVELT_RANDOM_SEED");
    ASSERT_TRUE(server.ok());
    {
        Hostile probe;  // waits until the server listens
        ASSERT_TRUE(probe.Connect(port, "shared secret"));
    }
    DeafRelay relay(port);
    Hostile h;
    ASSERT_TRUE(h.Connect(relay.Port(), "shared secret"));
    h.At({0, 0, 0}, 8);
    // While it still reads: the chunks round the player, to find the ones with the most data.
    for (int x = -3; x <= 3; ++x)
        for (int y = -4; y <= 4; ++y) h.Ask({x, y, 0});
    ASSERT_TRUE(nettest::PumpUntil([&] { return h.received == 63; }, {h.host.get()}));
    std::sort(h.sizes.begin(), h.sizes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    h.sizes.resize(8);
    relay.StopReading();
    const long rssBefore = server.RssKiB();
    long rssPeak = rssBefore;
    std::size_t n = 0;
    const std::string reason = "More than 64 chunk requests in flight";
    Drive(h, 18, [&] {
        // 5 requests every 10 ms for those chunks, loaded already: only the sending costs the server.
        for (int i = 0; i < 5; ++i) h.Ask(h.sizes[n++ % h.sizes.size()].first);
        rssPeak = std::max(rssPeak, server.RssKiB());
    }, [&] { return n % 100 == 0 && Log().find(reason) != std::string::npos; });
    std::printf("[abuse] never reads: the 8 chunks asked for hold %zu to %zu bytes; %zu requests sent\n", h.sizes.back().second,
                h.sizes.front().second, n);
    EXPECT_NE(Log().find(reason), std::string::npos) << "dropped once its requests pile up unserved";
    EXPECT_EQ(server.Stop(), 0);
    Figures("never reads", rssBefore, rssPeak, ChunksLoadedAtExit());
    EXPECT_LT(rssPeak - rssBefore, kRssBound * 8 * 1024);
}

}  // namespace
}  // namespace kv
