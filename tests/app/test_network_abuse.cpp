// A `kavelt --server` process under abuse on loopback: a slowloris of many sockets from one
// address neither keeps a bot (a `kavelt --bots` process) out nor writes a log line per socket,
// and a client that falls silent is dropped and its place goes to the next.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>

#include <asio.hpp>

#include "platform/net/NetHost.h"
#include "tests/support/BareClient.h"
#include "tests/support/NetPump.h"
#include "tests/support/ServerProcess.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using nettest::BareClient;
using nettest::ServerProcess;
using Steady = std::chrono::steady_clock;

double SecondsSince(Steady::time_point t) { return std::chrono::duration<double>(Steady::now() - t).count(); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool CanBind(const std::string& address) {
    asio::io_context io;
    asio::error_code ec;
    asio::ip::tcp::acceptor a(io);
    const asio::ip::tcp::endpoint ep(asio::ip::make_address(address, ec), 0);
    if (ec) return false;
    a.open(ep.protocol(), ec);
    if (!ec) a.bind(ep, ec);
    return !ec;
}

// Many sockets from one loopback address, each sending the first byte of a frame and then
// nothing. Every socket the server closes is opened again, a few per poll, so the attack keeps
// up its numbers without flooding the machine running the test.
class Slowloris {
public:
    Slowloris(const std::string& from, int port, int sockets)
        : from_(asio::ip::make_address(from)), to_(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)) {
        for (int i = 0; i < sockets; ++i) {
            socks_.push_back(std::make_unique<Sock>(io_));
            waiting_.push_back(static_cast<std::size_t>(i));
        }
    }
    void Poll() {
        io_.restart();
        io_.run_one_for(std::chrono::microseconds(500));
        io_.poll();
        for (int i = 0; i < 4 && !waiting_.empty(); ++i) {
            const std::size_t next = waiting_.front();
            waiting_.pop_front();
            Start(next);
        }
    }
    int opened = 0, connected = 0, closedByServer = 0;

private:
    struct Sock {
        explicit Sock(asio::io_context& io) : socket(io) {}
        asio::ip::tcp::socket socket;
        std::array<std::uint8_t, 512> buffer{};
    };

    void Start(std::size_t i) {
        Sock& k = *socks_[i];
        asio::error_code ec;
        k.socket = asio::ip::tcp::socket(io_);
        k.socket.open(asio::ip::tcp::v4(), ec);
        if (!ec) k.socket.bind({from_, 0}, ec);
        if (ec) {
            waiting_.push_back(i);
            return;
        }
        ++opened;
        k.socket.async_connect(to_, [this, i](const asio::error_code& e) {
            if (e) return Again(i);
            ++connected;
            static const std::uint8_t kFirstByte = 0x20;
            asio::error_code ignored;
            asio::write(socks_[i]->socket, asio::buffer(&kFirstByte, 1), ignored);
            Read(i);
        });
    }
    void Read(std::size_t i) {
        socks_[i]->socket.async_read_some(asio::buffer(socks_[i]->buffer), [this, i](const asio::error_code& e, std::size_t) {
            if (!e) return Read(i);
            ++closedByServer;
            --connected;
            Again(i);
        });
    }
    void Again(std::size_t i) {
        asio::error_code ignored;
        socks_[i]->socket.close(ignored);
        waiting_.push_back(i);
    }

    asio::io_context io_;
    asio::ip::address from_;
    asio::ip::tcp::endpoint to_;
    std::vector<std::unique_ptr<Sock>> socks_;
    std::deque<std::size_t> waiting_;
};

struct NetworkAbuseTest : testing::Test {
    std::string dir;
    int port = 0;
    std::string pw;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_abuse_" + std::to_string(getpid());
        fs::remove_all(dir);
        fs::create_directories(dir);
        port = 20000 + (getpid() + 4409) % 20000;
        pw = dir + "/pw";
        std::ofstream(pw) << "shared secret\n";
        fs::permissions(pw, fs::perms::owner_read | fs::perms::owner_write);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Every line of the server's log, its rotated files included.
    std::vector<std::string> ServerLog() const {
        std::vector<std::string> lines;
        for (const char* suffix : {".3", ".2", ".1", ""}) {
            std::ifstream in(dir + "/data/kavelt.log" + suffix);
            for (std::string line; std::getline(in, line);) lines.push_back(line);
        }
        return lines;
    }
};

TEST_F(NetworkAbuseTest, ASlowlorisFromOneAddressDoesNotKeepABotOutNorFloodTheLog) {
    if (!CanBind("127.0.0.2")) GTEST_SKIP() << "127.0.0.2 is not a loopback address here";
    ServerProcess server(dir, port, pw);
    ASSERT_TRUE(server.ok());
    {
        BareClient probe;  // waits until the server listens
        ASSERT_TRUE(probe.Connect(port, "shared secret"));
    }
    constexpr int kSockets = 200;
    Slowloris attack("127.0.0.2", port, kSockets);
    const auto attackStart = Steady::now();
    // The server is full of the attack's handshakes: every socket is open and it has begun closing the rest.
    ASSERT_TRUE(nettest::PumpUntil([&] { return attack.opened >= kSockets && attack.closedByServer >= kSockets / 2; }, {},
                                   [&] { attack.Poll(); }, 15));
    // ...and keeps it up past the first-frame deadline, so the sockets it holds are closed and taken again.
    nettest::PumpUntil([&] { return SecondsSince(attackStart) > 3; }, {}, [&] { attack.Poll(); }, 5);

    const auto botStart = Steady::now();
    const std::string bin = std::string(KAVELT_BIN_DIR) + "/kavelt";
    const pid_t bot = nettest::SpawnProcess({bin, "--bots", "1", "--connect", "127.0.0.1:" + std::to_string(port),
                                             "--password-file", pw, "--frames", "30", "--report", dir + "/bots.json"},
                                            dir + "/bots.out", dir + "/bots.err");
    ASSERT_GT(bot, 0);
    std::optional<int> botExit;
    nettest::PumpUntil([&] { return (botExit = nettest::ExitedWith(bot)).has_value(); }, {}, [&] { attack.Poll(); }, 20);
    if (!botExit) {
        kill(bot, SIGKILL);
        waitpid(bot, nullptr, 0);
    }
    const double botSeconds = SecondsSince(botStart);
    const int attemptsBeforeStop = attack.opened;
    const std::string reportText = ReadAll(dir + "/bots.json");
    const nlohmann::json report = nlohmann::json::parse(reportText.empty() ? "{}" : reportText);
    const double connectSeconds = report.value("connectSeconds", -1.0);
    std::printf("[ figures  ] slowloris of %d sockets from 127.0.0.2 for %.1f s, %d connections opened, %d closed by "
                "the server; the bot %s (connected after %.2f s, its process ran %.2f s)\n",
                kSockets, SecondsSince(attackStart), attemptsBeforeStop, attack.closedByServer,
                botExit == 0 ? "got in" : "did NOT get in", connectSeconds, botSeconds);
    ASSERT_EQ(botExit, std::optional<int>(0)) << ReadAll(dir + "/bots.out") << ReadAll(dir + "/bots.err");
    EXPECT_GE(connectSeconds, 0.0) << reportText;
    EXPECT_LT(connectSeconds, 3.0) << reportText;
    EXPECT_EQ(report.value("botsDropped", -1), 0) << reportText;
    EXPECT_EQ(server.Stop(), 0);

    // The attack's connections are summed up: a line on the first and a count per 10 s, not a line each.
    std::size_t aboutAttack = 0, counts = 0;
    for (const std::string& line : ServerLog()) {
        if (line.find("127.0.0.2") == std::string::npos) continue;
        ++aboutAttack;
        if (line.find("more in the last 10 s") != std::string::npos) ++counts;
    }
    const double attackSeconds = SecondsSince(attackStart);
    std::printf("[ figures  ] the server's log has %zu lines about 127.0.0.2 (%zu of them counts) for %d connections, "
                "%ju bytes in all\n",
                aboutAttack, counts, attemptsBeforeStop, static_cast<std::uintmax_t>(fs::file_size(dir + "/data/kavelt.log")));
    EXPECT_GE(counts, 1u);
    EXPECT_LE(aboutAttack, 2 * (static_cast<std::size_t>(attackSeconds / 10) + 2))
        << aboutAttack << " lines for " << attemptsBeforeStop << " connections";
}

TEST_F(NetworkAbuseTest, AClientThatFallsSilentIsDroppedAndItsPlaceGoesToTheNext) {
    ServerProcess server(dir, port, pw, {"--idle-timeout", "2", "--max-players", "2"});
    ASSERT_TRUE(server.ok());
    // The quiet client sends keepalives only (more often than the short timeout needs), over IPv6
    // where the machine has it: the server listens on both.
    const std::string quietAddress = CanBind("::1") ? "::1" : "127.0.0.1";
    BareClient quiet, silent;
    quiet.host.limits.keepaliveSeconds = 0.5;
    silent.host.limits.keepaliveSeconds = 0;  // it reads, but sends nothing at all
    ASSERT_TRUE(quiet.Connect(port, "shared secret", quietAddress));
    ASSERT_TRUE(silent.Connect(port, "shared secret"));
    const auto silentSince = Steady::now();
    {
        BareClient third;
        EXPECT_FALSE(third.Connect(port, "shared secret", "127.0.0.1", 1));
        EXPECT_EQ(third.failure, "the server is full");
    }
    ASSERT_TRUE(nettest::PumpUntil([&] { return !silent.lostBecause.empty(); }, {&silent.host, &quiet.host}, {}, 8));
    const double droppedAfter = SecondsSince(silentSince);
    EXPECT_GE(droppedAfter, 1.9);
    EXPECT_LT(droppedAfter, 4.0);
    // The quiet one outlasts the timeout a few times over.
    nettest::PumpUntil([&] { return SecondsSince(silentSince) > 5; }, {&quiet.host}, {}, 6);
    EXPECT_TRUE(quiet.host.IsConnectedClient()) << quiet.lostBecause;
    BareClient next;
    EXPECT_TRUE(next.Connect(port, "shared secret", "127.0.0.1", 20)) << next.failure;
    EXPECT_TRUE(quiet.host.IsConnectedClient()) << quiet.lostBecause;
    EXPECT_EQ(server.Stop(), 0);
    const std::string log = ReadAll(dir + "/data/kavelt.log");
    EXPECT_NE(log.find("disconnected: nothing received for 2 s"), std::string::npos) << log;
    EXPECT_NE(log.find("quiet players will be dropped"), std::string::npos) << "a timeout this short is worth a warning";
    std::printf("[ figures  ] with --idle-timeout 2 the silent client was dropped %.2f s after it connected; "
                "the quiet one (keepalives over %s) stayed\n",
                droppedAfter, quietAddress.c_str());
}

// The per-address handshake limit must not turn away a crowd that connects from one address in
// turn: the bots tool starts its connections in waves no larger than that limit.
TEST_F(NetworkAbuseTest, MoreBotsThanOneAddressMayHandshakeAtOnceAllGetIn) {
    const int bots = 3 * net::NetLimits{}.pendingPerAddress;
    ServerProcess server(dir, port, pw, {"--max-players", std::to_string(bots)});
    ASSERT_TRUE(server.ok());
    {
        BareClient probe;  // waits until the server listens
        ASSERT_TRUE(probe.Connect(port, "shared secret"));
    }
    const std::string bin = std::string(KAVELT_BIN_DIR) + "/kavelt";
    const pid_t crowd = nettest::SpawnProcess({bin, "--bots", std::to_string(bots), "--connect",
                                               "127.0.0.1:" + std::to_string(port), "--password-file", pw, "--frames",
                                               "30", "--report", dir + "/bots.json"},
                                              dir + "/bots.out", dir + "/bots.err");
    ASSERT_GT(crowd, 0);
    std::optional<int> exit;
    nettest::PumpUntil([&] { return (exit = nettest::ExitedWith(crowd)).has_value(); }, {}, [] {}, 40);
    if (!exit) {
        kill(crowd, SIGKILL);
        waitpid(crowd, nullptr, 0);
    }
    const std::string reportText = ReadAll(dir + "/bots.json");
    ASSERT_EQ(exit, std::optional<int>(0)) << ReadAll(dir + "/bots.out") << ReadAll(dir + "/bots.err");
    const nlohmann::json report = nlohmann::json::parse(reportText.empty() ? "{}" : reportText);
    EXPECT_EQ(report.value("botsDropped", -1), 0) << reportText;
    EXPECT_EQ(server.Stop(), 0);
}

}  // namespace
}  // namespace kv
