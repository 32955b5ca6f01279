// NetHost on loopback: connecting with the right and a wrong password, limits on failed attempts
// and on connections, calls both ways, malformed, changed and replayed frames closing only their
// own connection, objects created on every peer for late joiners too.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <deque>
#include <memory>

#include "platform/Log.h"
#include "platform/net/NetHost.h"
#include "tests/support/NetPump.h"
#include "tests/support/PingPeers.h"

using namespace kv;
using namespace kv::net;
using kv::nettest::PumpRounds;
using kv::nettest::PumpUntil;
using namespace kv::nettest;

// Calls in each direction are checked by their effect on the far side: the server's Received
// records the sender's number with the value, and the client's records the value alone. The first
// player to join gets number 1, while the server goes by kServerPlayer.
TEST(NetHost, TheRightPasswordConnectsAndCallsTravelBothWays) {
    Server s;
    Client c;
    c.Connect(s);
    // The client settling and the server noting the join are two separate events, so the wait
    // covers both before any player number is checked.
    ASSERT_TRUE(PumpUntil([&] { return c.Settled() && !s.joined.empty(); }, {&s.host, &c.host})) << c.failure;
    ASSERT_TRUE(c.connected) << c.failure;
    EXPECT_EQ(c.host.OwnPlayer(), 1);
    EXPECT_EQ(s.host.OwnPlayer(), kServerPlayer);
    EXPECT_EQ(s.host.Players(), std::vector<PlayerId>{1});
    EXPECT_TRUE(c.host.CallServer("Ping", {std::int32_t{42}}));
    // A wait that times out has to end the test here, as pings[0] below would index an empty
    // vector.
    ASSERT_TRUE(PumpUntil([&] { return !s.got.pings.empty(); }, {&s.host, &c.host}));
    EXPECT_EQ(s.got.pings[0], std::make_pair(PlayerId{1}, std::int32_t{42}));
    EXPECT_TRUE(s.host.CallPlayer(1, "Pong", {std::int32_t{43}}));
    ASSERT_TRUE(PumpUntil([&] { return !c.got.pongs.empty(); }, {&s.host, &c.host}));
    EXPECT_EQ(c.got.pongs[0], 43);
}

TEST(NetHost, AServerNeedsAPassword) {
    LogCapture log;
    Received r;
    NetHost host(PingTable(&r));
    ServerOptions o;
    o.password = "";
    EXPECT_FALSE(host.StartServer(o));
    EXPECT_FALSE(host.IsServer());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Net: a server needs a password; none was given"));
}

// Both hosts run in this process, so one LogCapture sees the lines of the server and of the
// client. The two passwords are unlike any ordinary log text, so finding either one means it was
// really written out.
TEST(NetHost, AWrongPasswordIsRefusedAndNeverLogged) {
    LogCapture log;
    Server s(4, "open sesame");
    Client c;
    c.Connect(s, "hunter2");
    ASSERT_TRUE(PumpUntil([&] { return c.Settled(); }, {&s.host, &c.host}));
    EXPECT_FALSE(c.connected);
    EXPECT_EQ(c.failure, "wrong password");
    EXPECT_TRUE(s.joined.empty());
    EXPECT_TRUE(ContainsText(log, "Net: refused 127.0.0.1:"));
    for (const LogEntry& e : log.Entries()) {
        EXPECT_EQ(e.text.find("hunter2"), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find("open sesame"), std::string::npos) << e.text;
    }
}

// The host's time is the variable now, so the window passes without waiting. Three failures at
// 1000 reach the limit of 3, the right password is refused at 1000 as well, and at 1061 the
// failures are 61 s old, outside the 60 s window.
TEST(NetHost, FailedAttemptsAreLimitedPerAddressUntilTheyAgeOut) {
    double now = 1000;
    Server s;
    // The host keeps a lambda that refers to now, so now is declared before the server and
    // outlives it.
    s.host.clock = [&] { return now; };
    s.host.limits.failedAttempts = 3;
    s.host.limits.failedWindowSeconds = 60;
    for (int i = 0; i < 3; ++i) {
        // A new client for each attempt means three separate connections; what ties them together
        // for the limit is their address.
        Client bad;
        bad.Connect(s, "nope");
        ASSERT_TRUE(PumpUntil([&] { return bad.Settled(); }, {&s.host, &bad.host}));
        EXPECT_EQ(bad.failure, "wrong password");
    }
    Client right;
    right.Connect(s);  // even the right password waits now
    ASSERT_TRUE(PumpUntil([&] { return right.Settled(); }, {&s.host, &right.host}));
    EXPECT_FALSE(right.connected);
    EXPECT_NE(right.failure.find("too many failed attempts"), std::string::npos) << right.failure;
    now += 61;
    Client later;
    later.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return later.Settled(); }, {&s.host, &later.host}));
    EXPECT_TRUE(later.connected) << later.failure;
}

// The client a settles before b starts, which fixes which of the two is refused. Its host is still
// pumped while b tries, so the single place stays taken by a live connection.
TEST(NetHost, TheConnectionLimitHolds) {
    Server s(1);
    Client a, b;
    a.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return a.Settled(); }, {&s.host, &a.host}));
    ASSERT_TRUE(a.connected);
    b.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return b.Settled(); }, {&s.host, &a.host, &b.host}));
    EXPECT_FALSE(b.connected);
    EXPECT_EQ(b.failure, "the server is full");
    EXPECT_EQ(s.host.Players().size(), 1u);
}

// Each case joins a well-behaved client next to one whose message table differs from the server's.
// The differing table lets a client send a call that the server must refuse by its own table.
// Afterwards the good client's Ping has to arrive, which shows that only the offender's connection
// was closed.
TEST(NetHost, MalformedMessagesCloseOnlyTheirConnection) {
    struct Case {
        const char* what;
        std::function<MessageTable(Received*)> table;
        NetArgs args;
        // Text expected in the log. It is empty for the last case, whose branch below looks for
        // "outside the limit" itself.
        const char* reason;
    } cases[] = {
        {"unknown message", [](Received* r) {
             MessageTable t = PingTable(r);
             t.Add({"Extra", {}, 16, Route::ToServer, {}});
             return t;
         }, {}, "unknown message \"Extra\""},
        {"wrong argument type", [](Received* r) { return PingTable(r, 32, NetType::Float); }, {1.5f},
         "\"Ping\" argument 1 is not int"},
        {"over the message limit", [](Received* r) { return PingTable(r, 4000, NetType::Int); }, {}, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Server s;
        Client good, bad(c.table(nullptr));
        good.Connect(s);
        bad.Connect(s);
        ASSERT_TRUE(PumpUntil([&] { return good.Settled() && bad.Settled() && s.joined.size() == 2; },
                              {&s.host, &good.host, &bad.host}));
        // In this case bad only joins. The offending call comes from a third client, whose table
        // declares Ping with a bytes argument and a limit of 4000, so a payload of 2000 bytes
        // passes its own table and is stopped by the server's limit.
        if (std::string(c.what) == "over the message limit") {
            MessageTable big;
            big.Add({"Ping", {NetType::Bytes}, 4000, Route::ToServer, {}});
            Client huge(std::move(big));
            huge.Connect(s);
            ASSERT_TRUE(PumpUntil([&] { return huge.Settled() && s.joined.size() == 3; }, {&s.host, &huge.host}));
            huge.host.CallServer("Ping", {Bytes(2000, 7)});
            ASSERT_TRUE(PumpUntil([&] { return huge.lost; }, {&s.host, &huge.host}));
            EXPECT_TRUE(ContainsText(log, "outside the limit")) << c.what;
        } else {
            if (std::string(c.what) == "unknown message") bad.host.CallServer("Extra", c.args);
            else bad.host.CallServer("Ping", c.args);
            ASSERT_TRUE(PumpUntil([&] { return bad.lost; }, {&s.host, &good.host, &bad.host})) << c.what;
            EXPECT_TRUE(ContainsText(log, c.reason)) << c.what;
        }
        EXPECT_TRUE(s.got.pings.empty()) << c.what;  // nothing malformed reached the handler
        good.host.CallServer("Ping", {std::int32_t{5}});
        ASSERT_TRUE(PumpUntil([&] { return !s.got.pings.empty(); }, {&s.host, &good.host})) << c.what;
        // Both clients connected at the same time, so either may have become player 1; the number
        // is asked for, not assumed.
        EXPECT_EQ(s.got.pings[0].first, good.host.OwnPlayer());
    }
}

// The clock stands still at 5, so no allowance grows back during the test. The burst of 20 is used
// up exactly by the 20 pings, and one more goes over it; with real time running, 10 messages a
// second would be added and the result would depend on the machine's speed.
TEST(NetHost, TooManyMessagesASecondDisconnect) {
    double now = 5;
    Server s;
    s.host.clock = [&] { return now; };
    s.host.limits.messagesPerSecond = 10;
    s.host.limits.messageBurst = 20;
    Client c;
    c.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return c.Settled() && !s.joined.empty(); }, {&s.host, &c.host}));
    for (int i = 0; i < 20; ++i) c.host.CallServer("Ping", {std::int32_t{i}});
    ASSERT_TRUE(PumpUntil([&] { return s.got.pings.size() == 20; }, {&s.host, &c.host}));
    EXPECT_FALSE(c.lost);
    c.host.CallServer("Ping", {std::int32_t{99}});
    ASSERT_TRUE(PumpUntil([&] { return c.lost; }, {&s.host, &c.host}));
    // The count stays at 20: the message that broke the limit was not delivered before the
    // connection closed.
    EXPECT_EQ(s.got.pings.size(), 20u);
}

TEST(NetHost, ObjectsCreatedEverywhereReachLateJoiners) {
    Server s;
    std::vector<std::string> onServer;
    s.host.onSpawn = [&](const SpawnRecord& r) { onServer.push_back(r.name); };
    // The object is created while nobody is connected, so the client below can only learn of it by
    // being told when it joins.
    s.host.SpawnEverywhere({"KaveltNetwork", {1, 2, 3}, glm::quat(1, 0, 0, 0), 0});
    // Nothing has been pumped yet, so the server's own onSpawn must have run inside
    // SpawnEverywhere.
    EXPECT_EQ(onServer, std::vector<std::string>{"KaveltNetwork"});
    Client c;
    std::vector<SpawnRecord> got;
    bool connectedFirst = false;
    // Notes whether the client already counted as connected when the object arrived, since the
    // test requires the connection to be reported before any object.
    c.host.onSpawn = [&](const SpawnRecord& r) {
        connectedFirst = c.connected;
        got.push_back(r);
    };
    c.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return !got.empty(); }, {&s.host, &c.host}));
    EXPECT_TRUE(connectedFirst);
    EXPECT_EQ(got[0].name, "KaveltNetwork");
    EXPECT_EQ(got[0].position, glm::vec3(1, 2, 3));
}

namespace {

// Relays one client's connection to the server and lets a test change or repeat one of the
// client's frames once the handshake is over (its frame 1 is the handshake).
class Relay {
public:
    enum class Mode { Tamper, Replay };
    // Port 0 lets the system choose a free port, which Port() then reports. Only one accept is
    // started, so a relay serves a single client. Reading begins once both sockets are connected,
    // so there is always somewhere to forward to.
    Relay(int serverPort, Mode mode) : mode_(mode), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}), up_(io_), down_(io_) {
        acceptor_.async_accept(down_, [this, serverPort](const asio::error_code& ec) {
            if (ec) return;
            up_.async_connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(serverPort)},
                              [this](const asio::error_code& ec2) {
                                  if (ec2) return;
                                  Pipe(down_, up_, fromClient_, true);
                                  Pipe(up_, down_, fromServer_, false);
                              });
        });
    }
    int Port() const { return acceptor_.local_endpoint().port(); }
    // Runs the handlers that are ready and returns without waiting, so the relay can share the
    // test's thread with the hosts. An io_context that has run out of work stays stopped, and
    // poll() would then do nothing, hence the restart() first.
    void Poll() {
        io_.restart();
        io_.poll();
    }
    int framesChanged = 0;

private:
    // Carries one direction: it reads a chunk, adds it to the buffer, forwards the whole frames
    // and then starts itself again. The handler keeps references to the sockets and the buffer,
    // which is sound only because they are members that live as long as io_.
    void Pipe(asio::ip::tcp::socket& from, asio::ip::tcp::socket& to, Bytes& buffer, bool clientSide) {
        // Shared ownership keeps the chunk alive until the read completes, long after this call
        // has returned.
        auto chunk = std::make_shared<std::array<std::uint8_t, 4096>>();
        from.async_read_some(asio::buffer(*chunk), [this, &from, &to, &buffer, clientSide, chunk](const asio::error_code& ec, std::size_t n) {
            if (ec) {
                asio::error_code ignored;
                // When one side ends, the other is shut down too, so a close by the server reaches
                // the client through the relay. No new read is started in this direction.
                to.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
                return;
            }
            buffer.insert(buffer.end(), chunk->begin(), chunk->begin() + n);
            Bytes out;
            // Whole frames only, so one can be changed.
            while (buffer.size() >= 4) {
                // The length is four bytes, lowest first, and doesn't count itself: 100, 0, 0, 0
                // means 100 bytes follow and the frame takes 104 in all. An incomplete frame stays
                // in the buffer for the next read.
                std::size_t len = buffer[0] | buffer[1] << 8 | buffer[2] << 16 | std::size_t(buffer[3]) << 24;
                if (buffer.size() < 4 + len) break;
                Bytes frame(buffer.begin(), buffer.begin() + 4 + len);
                buffer.erase(buffer.begin(), buffer.begin() + 4 + len);
                // Only client frames are counted, as the increment is skipped for the other
                // direction. Frame 1 is the handshake, 2 the first Ping and 3 the second.
                if (clientSide && ++clientFrames_ == 3) {  // the second sealed frame
                    ++framesChanged;
                    // Flips one bit in the middle of the body and leaves the length alone, so the
                    // server still reads a whole frame and it is the authentication that fails.
                    // With a length of 40, byte 24 changes.
                    if (mode_ == Mode::Tamper) frame[4 + len / 2] ^= 0x01;
                    else out.insert(out.end(), lastSealed_.begin(), lastSealed_.end());  // the one before, again
                }
                // Stored after the check above, so at frame 3 it still holds frame 2, the one to
                // repeat.
                if (clientSide) lastSealed_ = frame;
                out.insert(out.end(), frame.begin(), frame.end());
            }
            asio::error_code wec;
            asio::write(to, asio::buffer(out), wec);
            Pipe(from, to, buffer, clientSide);
        });
    }
    Mode mode_;
    // Declared before the acceptor and the sockets, because members are built in this order and
    // those need it.
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    asio::ip::tcp::socket up_, down_;
    Bytes fromClient_, fromServer_, lastSealed_;
    int clientFrames_ = 0;
};

}  // namespace

// Both modes give the same result. A changed frame 3 fails outright; a repeated frame 2 is an
// exact copy of one already accepted, yet fails because it comes again where frame 3 is due.
// Either way the first Ping is the only one delivered.
TEST(NetHost, AChangedOrReplayedFrameClosesTheConnection) {
    for (Relay::Mode mode : {Relay::Mode::Tamper, Relay::Mode::Replay}) {
        LogCapture log;
        Server s;
        Relay relay(s.host.Port(), mode);
        Client c;
        c.host.Connect("127.0.0.1", relay.Port(), "pw");
        auto pollRelay = [&] { relay.Poll(); };
        ASSERT_TRUE(PumpUntil([&] { return c.Settled() && !s.joined.empty(); }, {&s.host, &c.host}, pollRelay));
        c.host.CallServer("Ping", {std::int32_t{1}});  // client frame 2: passes
        c.host.CallServer("Ping", {std::int32_t{2}});  // client frame 3: changed or preceded by a replay
        c.host.CallServer("Ping", {std::int32_t{3}});
        ASSERT_TRUE(PumpUntil([&] { return !s.left.empty(); }, {&s.host, &c.host}, pollRelay));
        EXPECT_EQ(relay.framesChanged, 1);
        ASSERT_EQ(s.got.pings.size(), 1u);
        EXPECT_EQ(s.got.pings[0].second, 1);
        EXPECT_TRUE(ContainsText(log, "failed its authentication")) << static_cast<int>(mode);
    }
}

TEST(NetHost, AClientVanishingMidFrameLeavesTheServerServing) {
    LogCapture log;
    Server s;
    Client stays;
    stays.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return stays.Settled(); }, {&s.host, &stays.host}));
    {
        // A raw socket: the start of a frame, then gone.
        asio::io_context io;
        asio::ip::tcp::socket raw(io);
        raw.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.host.Port())});
        const std::uint8_t partial[] = {100, 0, 0, 0, 'C', 'K', 'V'};
        asio::write(raw, asio::buffer(partial));
        // Gives the server time to accept the socket and read the partial frame before it closes.
        // Its length promises 100 bytes and only 3 of them ever come.
        PumpRounds(20, {&s.host});
        raw.close();
    }
    ASSERT_TRUE(PumpUntil([&] { return ContainsText(log, "closed during the handshake"); }, {&s.host, &stays.host}));
    stays.host.CallServer("Ping", {std::int32_t{7}});
    ASSERT_TRUE(PumpUntil([&] { return !s.got.pings.empty(); }, {&s.host, &stays.host}));
    EXPECT_EQ(s.got.pings[0].second, 7);
    EXPECT_TRUE(s.host.IsServer());
}

TEST(NetHost, AFrameOverTheHandshakeLimitCloses) {
    LogCapture log;
    Server s;
    asio::io_context io;
    asio::ip::tcp::socket raw(io);
    raw.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(s.host.Port())});
    // Only the length is sent, 64 * 2^24 = 1073741824, so the server has to refuse on that alone,
    // without waiting for a body.
    const std::uint8_t huge[] = {0, 0, 0, 64};  // a 1 GiB frame
    asio::write(raw, asio::buffer(huge));
    ASSERT_TRUE(PumpUntil([&] { return ContainsText(log, "a frame of 1073741824 bytes is outside the limit"); }, {&s.host}));
}
