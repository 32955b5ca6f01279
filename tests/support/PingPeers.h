/*
 * Sets up both ends of a loopback connection and records what reaches each, so that a test can
 * compare plain vectors, flags and strings. A Server listens as soon as it is constructed, while a
 * Client waits for Connect, which asks the running server for its port. The test then polls both
 * hosts until Settled holds or the expected messages have arrived.
 */
#pragma once
// A server and clients of NetHost with a two-message table ("Ping" to the server, "Pong" to one
// player) for loopback tests of the host itself.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/net/NetHost.h"

namespace kv::nettest {

struct Received {
    std::vector<std::pair<net::PlayerId, std::int32_t>> pings;
    std::vector<std::int32_t> pongs;
};

// "Ping" client to server, "Pong" server to one player.
inline net::MessageTable PingTable(Received* r, std::size_t pingLimit = 32, net::NetType pingArg = net::NetType::Int) {
    using namespace net;
    MessageTable t;
    t.Add({"Ping", {pingArg}, pingLimit, Route::ToServer,
           [r](PlayerId from, const NetArgs& a) { r->pings.emplace_back(from, IntArg(a, 0)); }});
    t.Add({"Pong", {NetType::Int}, 32, Route::ToClient, [r](PlayerId, const NetArgs& a) { r->pongs.push_back(IntArg(a, 0)); }});
    return t;
}

struct Server {
    Received got;
    // Declared after got, whose address the table's handlers keep: members are destroyed in
    // reverse order, so the handlers go before the record they write to.
    net::NetHost host{PingTable(&got)};
    std::vector<net::PlayerId> joined, left;
    explicit Server(int maxConnections = 4, const std::string& password = "pw", const std::string& bindAddress = "127.0.0.1") {
        host.onPlayerConnected = [this](net::PlayerId p) { joined.push_back(p); };
        host.onPlayerDisconnected = [this](net::PlayerId p) { left.push_back(p); };
        net::ServerOptions o;
        o.bindAddress = bindAddress;
        o.maxConnections = maxConnections;
        o.password = password;
        // A failed start is recorded but does not end the test, since a constructor cannot use the
        // ASSERT macros.
        EXPECT_TRUE(host.StartServer(o));
    }
};

struct Client {
    Received got;
    net::NetHost host;
    bool connected = false, lost = false;
    std::string failure;
    // Takes a table that may differ from the server's; got fills only if that table's handlers
    // write to it.
    explicit Client(net::MessageTable table) : host(std::move(table)) { Hook(); }
    Client() : host(PingTable(&got)) { Hook(); }
    void Hook() {
        host.onConnectedToServer = [this] { connected = true; };
        host.onConnectFailed = [this](const std::string& why) { failure = why; };
        host.onConnectionLost = [this](const std::string& why) {
            // A loss leaves connected true, so a test for a dropped connection has to look at
            // lost.
            lost = true;
            failure = why;
        };
    }
    void Connect(const Server& s, const std::string& password = "pw", const std::string& address = "127.0.0.1") {
        host.Connect(address, s.host.Port(), password);
    }
    bool Settled() const { return connected || !failure.empty(); }
};

inline bool ContainsText(const LogCapture& log, const std::string& part) {
    for (const LogEntry& e : log.Entries())
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}

// Counts log entries, not occurrences: an entry holding the part twice adds one.
inline std::size_t CountText(const LogCapture& log, const std::string& part) {
    std::size_t n = 0;
    for (const LogEntry& e : log.Entries())
        if (e.text.find(part) != std::string::npos) ++n;
    return n;
}

}  // namespace kv::nettest
