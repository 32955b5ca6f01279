// NetHost's limits on connections: handshakes per address and in all, a short deadline for the
// first frame, dropping players that send nothing (and keepalives that keep quiet ones), log lines
// about failed connections summed up per address, and listening on IPv4 and IPv6 at once.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <array>
#include <memory>

#include "platform/Log.h"
#include "platform/net/NetHost.h"
#include "platform/net/PeerAddress.h"
#include "platform/net/SecureChannel.h"
#include "tests/support/NetPump.h"
#include "tests/support/PingPeers.h"

using namespace kv;
using namespace kv::net;
using namespace kv::nettest;

namespace {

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

// A bare TCP socket from a chosen loopback address, as a slowloris holds them: it sends what it
// is told and never a whole handshake.
class RawPeer {
public:
    // Each step runs only if the one before succeeded, so ok_ covers them all. Binding before
    // connecting sets the source address the server sees. The socket becomes non-blocking last:
    // the connect may wait, but Closed() must not.
    RawPeer(const std::string& from, int port) : socket_(io_) {
        asio::error_code ec;
        socket_.open(asio::ip::tcp::v4(), ec);
        if (!ec) socket_.bind({asio::ip::make_address(from), 0}, ec);
        if (!ec) socket_.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)}, ec);
        if (!ec) socket_.non_blocking(true, ec);
        ok_ = !ec;
    }
    bool ok() const { return ok_; }
    void Send(const Bytes& bytes) {
        asio::error_code ec;
        asio::write(socket_, asio::buffer(bytes), ec);
    }
    // True once the server has closed it; what it sent before is read and dropped.
    bool Closed() {
        std::array<std::uint8_t, 512> buffer;
        for (;;) {
            asio::error_code ec;
            socket_.read_some(asio::buffer(buffer), ec);
            // Nothing to read for now means the connection is still open. Any other error, the end
            // of the stream included, counts as closed.
            if (ec == asio::error::would_block || ec == asio::error::try_again) return false;
            if (ec) return true;
        }
    }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    bool ok_ = false;
};

bool ClosedSoon(RawPeer& p, Server& s) { return PumpUntil([&] { return p.Closed(); }, {&s.host}); }

// The rounds give the server its chance to close the socket first; Closed() alone would only tell
// how things stand at this moment.
bool StillOpen(RawPeer& p, Server& s) {
    PumpRounds(40, {&s.host});
    return !p.Closed();
}

}  // namespace

TEST(NetLimits, ASlowlorisFromOneAddressLeavesRoomForPlayers) {
    if (!CanBind("127.0.0.2")) GTEST_SKIP() << "127.0.0.2 is not a loopback address here";
    LogCapture log;
    Server s;  // the default limits
    std::vector<std::unique_ptr<RawPeer>> attack;
    for (int i = 0; i < 40; ++i) {
        attack.push_back(std::make_unique<RawPeer>("127.0.0.2", s.host.Port()));
        ASSERT_TRUE(attack.back()->ok());
    }
    PumpRounds(100, {&s.host});
    int open = 0;
    // Of the 40 sockets, 4 may stay pending and the other 36 must have been closed by now.
    for (auto& p : attack) open += p->Closed() ? 0 : 1;
    EXPECT_EQ(open, NetLimits{}.pendingPerAddress);
    EXPECT_TRUE(ContainsText(log, "over 4 connections from 127.0.0.2 are authenticating at once"));
    // The player comes from another address, so the 4 handshakes still held open don't count
    // against it.
    Client player;
    player.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return player.Settled(); }, {&s.host, &player.host}));
    EXPECT_TRUE(player.connected) << player.failure;
    player.host.CallServer("Ping", {std::int32_t{3}});
    ASSERT_TRUE(PumpUntil([&] { return !s.got.pings.empty(); }, {&s.host, &player.host}));
}

TEST(NetLimits, HandshakesOfAllAddressesTogetherAreBoundedToo) {
    if (!CanBind("127.0.0.4")) GTEST_SKIP() << "127.0.0.4 is not a loopback address here";
    LogCapture log;
    Server s;
    s.host.limits.pendingHandshakes = 6;
    std::vector<std::unique_ptr<RawPeer>> held;
    // Four from one address and two from another make 6, the total allowed, while neither address
    // goes over its own limit of 4. The seventh comes from a third address, so only the total can
    // be the reason to refuse it.
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3"})
        held.push_back(std::make_unique<RawPeer>(from, s.host.Port()));
    // This also pumps the server, so all six are accepted and pending before the seventh connects.
    for (auto& p : held) EXPECT_TRUE(StillOpen(*p, s));
    RawPeer seventh("127.0.0.4", s.host.Port());
    EXPECT_TRUE(ClosedSoon(seventh, s));
    EXPECT_TRUE(ContainsText(log, "too many connections are authenticating at once"));
}

// Bytes that don't complete a frame must not extend the deadline, so all three cases have to close
// at the same moment.
TEST(NetLimits, TheFirstFrameMustArriveWithinItsDeadline) {
    struct Case {
        const char* what;
        Bytes sent;
    } cases[] = {
        {"nothing", {}},
        {"half a length", {100, 0}},
        {"a length and part of its frame", {100, 0, 0, 0, 'C', 'K'}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        double now = 1000;
        Server s;
        s.host.clock = [&] { return now; };
        RawPeer peer("127.0.0.1", s.host.Port());
        ASSERT_TRUE(peer.ok());
        if (!c.sent.empty()) peer.Send(c.sent);
        // The server accepts the socket and reads what was sent while the clock still shows 1000,
        // so the deadline counts from there.
        PumpRounds(20, {&s.host});
        // At 1001.9 the 2 s are not over yet; at 1002.1, after the next step, they are.
        now += 1.9;
        EXPECT_TRUE(StillOpen(peer, s)) << c.what;
        now += 0.2;
        EXPECT_TRUE(ClosedSoon(peer, s)) << c.what;
        EXPECT_TRUE(ContainsText(log, "closed during the handshake: no first frame within 2 s")) << c.what;
    }
}

TEST(NetLimits, APlayerThatSendsNothingIsDroppedAndItsPlaceFreed) {
    LogCapture log;
    double now = 1000;
    Server s(1);
    // Only the server's clock is replaced, so moving it forward leaves the clients' own timing
    // alone.
    s.host.clock = [&] { return now; };
    Client silent;
    silent.host.limits.keepaliveSeconds = 0;  // a client that hangs, or is gone without a word
    silent.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return silent.Settled() && !s.joined.empty(); }, {&s.host, &silent.host}));
    ASSERT_TRUE(silent.connected);
    Client second;
    second.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return second.Settled(); }, {&s.host, &silent.host, &second.host}));
    EXPECT_EQ(second.failure, "the server is full");
    // At 1030 exactly 30 s have passed, which is still allowed; at 1031 the limit is exceeded and
    // the player is dropped.
    now += 30;
    PumpRounds(20, {&s.host, &silent.host});
    EXPECT_FALSE(silent.lost) << "dropped at the limit already";
    now += 1;
    ASSERT_TRUE(PumpUntil([&] { return silent.lost; }, {&s.host, &silent.host}));
    EXPECT_EQ(s.left, std::vector<PlayerId>{1});
    EXPECT_TRUE(s.host.Players().empty());
    EXPECT_TRUE(ContainsText(log, "disconnected: nothing received for 30 s"));
    // The server has a single place, the one that second was refused, so this client can connect
    // only if dropping the silent player freed it.
    Client third;
    third.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return third.Settled(); }, {&s.host, &third.host}));
    EXPECT_TRUE(third.connected) << third.failure;
}

TEST(NetLimits, KeepalivesKeepAQuietPlayerAndAreNoMessages) {
    double now = 1000;
    Server s;
    Client c;
    s.host.clock = [&] { return now; };
    // Both hosts follow the same clock: the client needs it to know when a keepalive is due, the
    // server to measure the silence.
    c.host.clock = [&] { return now; };
    c.Connect(s);
    ASSERT_TRUE(PumpUntil([&] { return c.Settled() && !s.joined.empty(); }, {&s.host, &c.host}));
    ASSERT_TRUE(c.connected);
    const std::uint64_t bytesBefore = s.host.stats.bytesReceived;
    // Time moves in steps of 1 s with a few rounds after each, so that a keepalive can be sent and
    // received before the server sees the next second. One jump of 120 s would look like silence.
    for (int second = 0; second < 120; ++second) {  // four times the idle limit
        now += 1;
        PumpRounds(4, {&s.host, &c.host});
    }
    EXPECT_FALSE(c.lost) << c.failure;
    EXPECT_EQ(s.host.Players(), std::vector<PlayerId>{1});
    EXPECT_EQ(s.host.stats.messagesReceived, 0u);
    EXPECT_EQ(c.host.stats.messagesSent, 0u);
    // A keepalive is a sealed frame with no content: its 4 length bytes and what sealing adds.
    const std::uint64_t keepalive = 4 + SealOverhead();
    // At one every 5 s, 120 s make about 24. The bounds of 20 and 25 leave room for where the
    // first and last ones fall, but not for a second series.
    EXPECT_GE(s.host.stats.bytesReceived - bytesBefore, 20 * keepalive);
    EXPECT_LE(s.host.stats.bytesReceived - bytesBefore, 25 * keepalive);  // one per 5 s, no more
    // The keepalives took their places in the sealed stream: what follows still opens.
    c.host.CallServer("Ping", {std::int32_t{11}});
    ASSERT_TRUE(PumpUntil([&] { return !s.got.pings.empty(); }, {&s.host, &c.host}));
    EXPECT_EQ(s.got.pings[0], std::make_pair(PlayerId{1}, std::int32_t{11}));
}

// Of the 30 sockets from one address, 4 stay pending and the rest are refused at once; those 4
// close at 1003, past their deadline. That makes 30 closures: one is logged straight away and 29
// are left for the summary.
TEST(NetLimits, FailedConnectionsAreLoggedOncePerAddressAndIntervalThenCounted) {
    if (!CanBind("127.0.0.3")) GTEST_SKIP() << "127.0.0.3 is not a loopback address here";
    LogCapture log;
    double now = 1000;
    Server s;
    s.host.clock = [&] { return now; };
    std::vector<std::unique_ptr<RawPeer>> attack;
    for (int i = 0; i < 30; ++i) attack.push_back(std::make_unique<RawPeer>("127.0.0.2", s.host.Port()));
    RawPeer other("127.0.0.3", s.host.Port());
    PumpRounds(50, {&s.host});
    now += 3;  // past the first-frame deadline: the rest close too
    ASSERT_TRUE(PumpUntil([&] {
        for (auto& p : attack)
            if (!p->Closed()) return false;
        return other.Closed();
    }, {&s.host}));
    EXPECT_EQ(CountText(log, "127.0.0.2"), 1u);
    EXPECT_EQ(CountText(log, "127.0.0.3"), 1u);
    // More than 10 s after the first line, which was written at 1000, so the summary for that
    // address is due.
    now = 1010.5;
    PumpRounds(2, {&s.host});
    // The first line and the summary. The summary names the address twice but is counted once,
    // since entries are counted here and not occurrences.
    EXPECT_EQ(CountText(log, "127.0.0.2"), 2u);
    EXPECT_TRUE(ContainsText(log, "Net: connections from 127.0.0.2 closed during the handshake: 29 more in the last 10 s; "
                                  "the last: Net: connection from 127.0.0.2:"));
    EXPECT_EQ(CountText(log, "127.0.0.3"), 1u);  // one line, nothing more to count
}

TEST(NetLimits, AServerListensOnIPv4AndIPv6ByDefault) {
    LogCapture log;
    // Takes the bind address from a default ServerOptions, so the test covers whatever the default
    // is.
    Server s(4, "pw", ServerOptions{}.bindAddress);
    Client v4;
    v4.Connect(s, "pw", "127.0.0.1");
    ASSERT_TRUE(PumpUntil([&] { return v4.Settled() && s.joined.size() == 1; }, {&s.host, &v4.host}));
    EXPECT_TRUE(v4.connected) << v4.failure;
    // rfind with position 0 looks at the start only, so this asks whether the text begins with the
    // address; the port after it varies.
    EXPECT_EQ(s.host.AddressOf(1).rfind("127.0.0.1:", 0), 0u) << s.host.AddressOf(1);  // not ::ffff:127.0.0.1
    // The skip comes after the IPv4 checks, so those still run on a machine without IPv6.
    if (!CanBind("::1")) GTEST_SKIP() << "this machine has no IPv6 loopback (::1); only IPv4 was tried";
    EXPECT_TRUE(ContainsText(log, "(IPv6 and IPv4)"));
    Client v6;
    v6.Connect(s, "pw", "::1");
    ASSERT_TRUE(PumpUntil([&] { return v6.Settled() && s.joined.size() == 2; }, {&s.host, &v6.host}));
    EXPECT_TRUE(v6.connected) << v6.failure;
    // The IPv4 client is still connected as player 1, so this one is player 2. The brackets keep
    // the colons of the address apart from the one before the port.
    EXPECT_EQ(s.host.AddressOf(2).rfind("[::1]:", 0), 0u) << s.host.AddressOf(2);
}

TEST(PeerAddress, NamesAndGroupsAddressesAsLimitsCountThem) {
    struct Case {
        const char* address;
        const char* ip;
        const char* group;
        const char* shown;
    } cases[] = {
        {"192.0.2.7", "192.0.2.7", "192.0.2.7", "192.0.2.7:4000"},
        {"::ffff:192.0.2.7", "192.0.2.7", "192.0.2.7", "192.0.2.7:4000"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64", "[2001:db8:1:2:3:4:5:6]:4000"},
        {"2001:db8:1:2::ffff", "2001:db8:1:2::ffff", "2001:db8:1:2::/64", "[2001:db8:1:2::ffff]:4000"},
        {"::1", "::1", "::/64", "[::1]:4000"},
        {"not an address", "not an address", "not an address", "not an address:4000"},
    };
    for (const Case& c : cases) {
        // Text that is no address must come back unchanged as ip and group, and be shown with the
        // port but without brackets.
        const PeerAddress p = DescribePeer(c.address, 4000);
        EXPECT_EQ(p.ip, c.ip) << c.address;
        EXPECT_EQ(p.group, c.group) << c.address;
        EXPECT_EQ(p.shown, c.shown) << c.address;
    }
}
