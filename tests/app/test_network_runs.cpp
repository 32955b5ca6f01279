// Playing together from the command line: the flags and their rules, the password file, server
// addresses, and a real `kavelt --server` process that serves a bare client on loopback, saves on
// SIGTERM and has the change again after a restart.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/CommandLine.h"
#include "app/ServerRun.h"
#include "content/storage/ChunkDataCodec.h"
#include "interaction/KaveltMessages.h"
#include "platform/net/NetHost.h"
#include "tests/support/BareClient.h"
#include "tests/support/NetPump.h"
#include "tests/support/ServerProcess.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A row's arguments go through ParseCommandLine on their own, and its error is looked for inside
// the message. A row can therefore give just the part that matters: for "rang" the start of the
// list of limit names, for spoofed-ids=x only the range from 1 to 1000.
TEST(NetworkCommandLine, FlagsThatMakeNoSenseAreRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* error;  // empty: accepted
    } cases[] = {
        {{"--server", "--password-file", "p"}, ""},
        {{"--server"}, "--server and --connect need --password-file FILE"},
        {{"--connect", "h:1"}, "--server and --connect need --password-file FILE"},
        {{"--server", "--connect", "h", "--password-file", "p"}, "--server cannot be combined with --connect or --bots"},
        {{"--server", "--headless", "--password-file", "p"}, "--server runs without a window"},
        {{"--port", "80"}, "--port and --max-players need --server"},
        {{"--limit", "range=8"}, "--limit needs --server"},
        {{"--server", "--password-file", "p", "--limit", "range=8", "--limit", "player-speed=40.5"}, ""},
        {{"--server", "--password-file", "p", "--limit", "rang=8"}, "--limit: \"rang\" is not a limit (chunk-requests, range,"},
        {{"--server", "--password-file", "p", "--limit", "range=300"}, "--limit: \"300\" is not a number from 0 to 256 for range"},
        {{"--server", "--password-file", "p", "--limit", "range"}, "--limit: \"range\" is not NAME=N"},
        {{"--server", "--password-file", "p", "--limit", "spoofed-ids=x"}, "is not a number from 1 to 1000"},
        {{"--server", "--port", "0", "--password-file", "p"}, "--port: \"0\" is not a port from 1 to 65535"},
        {{"--server", "--max-players", "0", "--password-file", "p"}, "--max-players: \"0\" is not a number"},
        {{"--bots", "3", "--password-file", "p"}, "--bots needs --connect HOST[:PORT]"},
        {{"--bots", "3", "--connect", "h", "--password-file", "p", "--headless"}, "--bots runs its own headless clients"},
        {{"--connect", "h", "--password-file", "p", "--headless", "--at", "0,40,0"}, ""},
        {{"--password-file", ""}, "--password-file needs a file name"},
        {{"--server", "--idle-timeout", "2.5", "--password-file", "p"}, ""},
        {{"--idle-timeout", "30"}, "--idle-timeout needs --server"},
        {{"--server", "--idle-timeout", "0.5", "--password-file", "p"}, "--idle-timeout: \"0.5\" is not a number of seconds from 1 to 3600"},
        {{"--server", "--idle-timeout", "30s", "--password-file", "p"}, "--idle-timeout: \"30s\" is not a number"},
        {{"--server", "--idle-timeout", "nan", "--password-file", "p"}, "--idle-timeout: \"nan\" is not a number"},
    };
    for (const Case& c : cases) {
        ParseResult r = ParseCommandLine(c.args);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(r.options) << c.args[0] << ": " << r.error;
        } else {
            // A refusal has to leave options empty as well as set the message; a right message
            // beside usable options still fails.
            EXPECT_FALSE(r.options) << c.args[0];
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
}

// The 7777 passed in is the port for text that names none. A bare "::1" is taken whole as an IPv6
// host, so a port after such a host needs brackets: "[::1]:5000" gives host "::1" and port 5000. A
// lone colon with nothing before or after it is refused, and so is a port with a trailing letter
// or above 65535.
TEST(NetworkCommandLine, ServerAddresses) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        int port;
    } cases[] = {
        {"example.org", true, "example.org", 7777}, {"10.0.0.2:4000", true, "10.0.0.2", 4000},
        {"[::1]:5000", true, "::1", 5000},          {"[::1]", true, "::1", 7777},
        {"::1", true, "::1", 7777},                 {"h:", false, "", 0},
        {"h:70000", false, "", 0},                  {":80", false, "", 0},
        {"h:8x", false, "", 0},
    };
    for (const Case& c : cases) {
        std::string host;
        int port = 0;
        EXPECT_EQ(ParseServerAddress(c.text, 7777, host, port), c.ok) << c.text;
        // Refused rows carry fillers for host and port; what the parser leaves there after a
        // refusal is not compared.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

// Gives each test an empty folder. The pid in its name keeps test processes that run side by side
// apart, while tests in one process reuse the path one after another.
struct NetworkRunTest : testing::Test {
    std::string dir;
    void SetUp() override {
        dir = testing::TempDir() + "kavelt_net_" + std::to_string(getpid());
        // Clears what a killed run with the same pid may have left; a folder that does not exist
        // is no error here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0600) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement, and
        // the text is on disk before the path is handed on.
        std::ofstream(path) << text;
        chmod(path.c_str(), mode);
        return path;
    }
};

TEST_F(NetworkRunTest, APasswordFileGivesItsFirstLine) {
    std::string error;
    // The line ends before "\r\n", so a file with Windows line endings gives "s3cret" without the
    // carriage return.
    EXPECT_EQ(ReadPasswordFile(Write("a", "s3cret\r\nsecond line\n"), error), std::optional<std::string>("s3cret"));
    // An empty first line is a refusal; the reader does not go on to "hidden" on the second.
    EXPECT_FALSE(ReadPasswordFile(Write("b", "\nhidden"), error));
    EXPECT_NE(error.find("holds no password"), std::string::npos);
    EXPECT_FALSE(ReadPasswordFile(dir + "/missing", error));
}

// A password file is read whole: only a regular file, and only one of a password's size.
TEST_F(NetworkRunTest, APasswordFileThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    // Opening a pipe for reading normally blocks until a writer comes, and none does here, so a
    // reader that did not check the file's type first would hang the test.
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    // One byte over the limit: kLargestPasswordFile letters plus the newline, which counts towards
    // the size.
    const std::string big = Write("big", std::string(kLargestPasswordFile, 'p') + "\n");
    struct Case {
        std::string path, says;
    };
    for (const Case& c : std::vector<Case>{
             {"/dev/zero", "it is a character device, not a regular file"},
             {dir + "/pipe", "it is a pipe, not a regular file"},
             {big, "more than the 65536 it may hold"},
         }) {
        std::string error;
        EXPECT_FALSE(ReadPasswordFile(c.path, error)) << c.path;
        // The prefix and the reason are looked for separately, so any wording between them, such
        // as the file's actual size, is left open.
        EXPECT_NE(error.find("--password-file: Cannot read " + c.path + ": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

// A file that cannot be opened reads as an empty string, which lets callers print it in a failure
// message without checking first.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using nettest::ServerProcess;

using Bare = nettest::BareClient;

TEST_F(NetworkRunTest, TheServerServesSavesOnSigtermAndKeepsTheWorldAcrossARestart) {
    // Spreads test processes over ports 20000 to 39999: pid 45123 gives 25123. Both servers below
    // use the same port, so the second has to listen where the first has just stopped.
    const int port = 20000 + getpid() % 20000;
    const std::string pw = Write("pw", "shared secret\n");
    // x counts single voxels, y rows of 16 and z layers of 256, so the index is 5 + 96 + 1792 =
    // 1893.
    const int voxel = 5 + 6 * 16 + 7 * 256;  // (5, 6, 7) of chunk (0, 1, 0)
    {
        ServerProcess server(dir, port, pw);
        ASSERT_TRUE(server.ok());
        Bare client;
        ASSERT_TRUE(client.Connect(port, "shared secret"));
        client.SayWhere();
        // After the sender's id come the voxel (5, 6, 7), its chunk (0, 1, 0) and the block type
        // 13, which the second client must find again.
        client.host.CallServer(msg::ServerPlaceBlock, {client.Id(), 5, 6, 7, 0, 1, 0, 13});
        // The echo shows that the server has handled the placement. Stopping it earlier could end
        // the process before the change was in the world, and the restart would have nothing to
        // prove.
        ASSERT_TRUE(nettest::PumpUntil([&] { return client.echoes == 1; }, {&client.host}));
        EXPECT_EQ(server.Stop(), 0);
    }
    // Read only after the server has ended, when its output is complete.
    std::ifstream out(dir + "/server.out");
    std::string summary((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(summary.find("world saved"), std::string::npos) << summary;
    {
        // Same data folder, new process: the block can reach this client only through what the
        // first server saved.
        ServerProcess server(dir, port, pw);
        Bare late;
        ASSERT_TRUE(late.Connect(port, "shared secret"));
        late.SayWhere();
        late.host.CallServer(msg::SendVoxelData, {late.Id(), 0, 1, 0});
        ASSERT_TRUE(nettest::PumpUntil([&] { return !late.data.empty(); }, {&late.host}));
        // data[0] is the first chunk that arrived, and (0, 1, 0) is the only one requested.
        EXPECT_EQ(late.data[0][voxel], 13);
        EXPECT_EQ(server.Stop(), 0);
    }
}

// `--connect` goes straight into the game, as a player on that server; the server itself holds
// only the world, with no player of its own.
TEST_F(NetworkRunTest, AClientPlaysInTheGameSceneAndTheServerHasNoPlayer) {
    // The offset keeps this test off the port of the restart test in the same process: pid 45123
    // gives 33042 here and 25123 there.
    const int port = 20000 + (getpid() + 7919) % 20000;
    const std::string pw = Write("pw", "shared secret\n");
    ServerProcess server(dir, port, pw);
    ASSERT_TRUE(server.ok());
    Bare probe;  // waits until the server listens
    ASSERT_TRUE(probe.Connect(port, "shared secret"));
    probe.host.Shutdown();
    // Paths stand in single quotes for the shell. Both output streams go to client.out, which is
    // printed if the run fails, and timeout ends a client that hangs.
    const std::string cmd = "KAVELT_RANDOM_SEED=5 timeout 60 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --headless --real-time --connect 127.0.0.1:" +
                            std::to_string(port) + " --password-file '" + pw + "' --data '" + dir + "/client' --frames 30 --report '" + dir +
                            "/client.json' >'" + dir + "/client.out' 2>&1";
    // system() returns a wait status, not an exit code, so it has to be unpacked. A client stopped
    // by timeout exits with 124 and fails here.
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir + "/client.out");
    const nlohmann::json report = nlohmann::json::parse(ReadAll(dir + "/client.json"));
    EXPECT_EQ(report["scene"], "Sahne1") << report.dump();
    EXPECT_TRUE(report["player"].is_object()) << report.dump();
    // The server is stopped before its log is read, so lines written during shutdown are in it
    // too.
    EXPECT_EQ(server.Stop(), 0);
    const std::string serverLog = ReadAll(dir + "/data/kavelt.log");
    EXPECT_EQ(serverLog.find("Creatures are scarce"), std::string::npos) << "the server runs no player's creature watcher";
}

// What a finished client leaves. exitCode is -1 if the shell did not exit normally, and report
// stays null if the client wrote none.
struct ClientRun {
    int exitCode;
    std::string out;
    nlohmann::json report;
};

// A headless client process with its own data folder, for at most 60 s.
ClientRun RunClient(const std::string& dir, const std::string& address, const std::string& pw, int frames) {
    const std::string cmd = "timeout 60 '" + std::string(KAVELT_BIN_DIR) + "/kavelt' --headless --connect " + address +
                            " --password-file '" + pw + "' --data '" + dir + "/client' --frames " + std::to_string(frames) +
                            " --report '" + dir + "/client.json' >'" + dir + "/client.out' 2>&1";
    const int status = std::system(cmd.c_str());
    ClientRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir + "/client.out"), nullptr};
    // Parsing an empty string would throw, so a missing report is left null and the caller's
    // is_object() check reports it along with the client's output.
    if (fs::exists(dir + "/client.json")) r.report = nlohmann::json::parse(ReadAll(dir + "/client.json"));
    return r;
}

// A loopback port that nothing listens on: bound, then let go.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves its port at 0, which asks the kernel to choose a free one;
    // getsockname then writes the chosen port back into addr. A result of 0 means that failed.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return 0;
    ::close(fd);
    return ntohs(addr.sin_port);
}

TEST_F(NetworkRunTest, AHeadlessClientThatCannotConnectExitsOneWithTheReasonAndStopsPlaying) {
    const int port = FreePort();
    ASSERT_NE(port, 0);
    // 6000 frames are asked for so that an early end shows: a run that went on after the failed
    // connection would report far more than the 600 allowed below.
    const ClientRun r = RunClient(dir, "127.0.0.1:" + std::to_string(port), Write("pw", "secret\n"), 6000);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("kavelt: --connect 127.0.0.1:" + std::to_string(port) + ": could not connect: Connection refused\n"),
              std::string::npos)
        << r.out;
    ASSERT_TRUE(r.report.is_object()) << r.out;
    EXPECT_LT(r.report["frames"].get<int>(), 600) << "the run ends once the connection has failed";
}

// A server that takes the connection and never answers. The run's frames are over long before
// the connection could be made: the client waits for the outcome instead of blaming its own
// shutdown ("the peer shut down") and exiting 0.
TEST_F(NetworkRunTest, AClientWhoseRunEndsWhileConnectingWaitsForTheRealOutcome) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Nothing calls accept, yet the kernel completes the TCP handshake for a listening socket. The
    // client therefore gets a connection without a single byte of answer, not "Connection
    // refused".
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::string address = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    // Three frames pass long before the 10 second limit, which in turn lies well within
    // RunClient's 60 seconds. The socket stays open until the client has exited, since closing it
    // earlier would break the connection and change the reason reported.
    const ClientRun r = RunClient(dir, address, Write("pw", "secret\n"), 3);
    ::close(fd);
    EXPECT_EQ(r.exitCode, 1) << r.out;
    EXPECT_NE(r.out.find("kavelt: --connect " + address + ": could not connect: no answer within 10 seconds\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("the peer shut down"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kv
