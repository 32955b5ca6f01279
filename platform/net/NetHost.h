#pragma once
// NetHost: one peer of a TCP game connection on standalone Asio, polled once per frame on the main
// thread (as a frame service, or by hand). A server listens with a connection limit and a password;
// a client connects with the password. After the handshake (platform/net/Handshake.h) every frame is
// a 4-byte little-endian length and a sealed message; the message table (MessageTable.h) checks
// every message before its handler runs. Anything malformed closes that connection with a logged
// reason. The server is player 0; clients get 1, 2, ... in the order they join, never reused.
//
// A server listens on IPv6 and IPv4 at once by default. It keeps handshakes short and few per
// address (NetLimits), drops a player that has sent nothing for a while, and sums up repeated log
// lines about one address. A client with nothing else to send sends an empty sealed frame every
// few seconds, so a quiet player is not taken for a gone one; the message table never sees it.
//
// Remote calls go to the server or to one player. Objects created with SpawnEverywhere are
// created on the server at once and on every client, late joiners included, right after it joins.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/Runtime.h"
#include "platform/net/MessageTable.h"
#include "platform/net/NetValue.h"

namespace kv::net {

struct ServerOptions {
    int port = 0;  // 0: any free port (see NetHost::Port)
    int maxConnections = 8;
    std::string password;
    // "::" listens on every IPv6 and IPv4 address (IPv4 only where the system has no IPv6).
    std::string bindAddress = "::";
};

struct NetLimits {
    double messagesPerSecond = 600;  // per client, sustained
    double messageBurst = 1200;
    int failedAttempts = 5;               // wrong passwords per address within the window...
    double failedWindowSeconds = 60;      // ...after which that address is refused until they age out
    double handshakeSeconds = 10;         // a connection that has not authenticated by then is closed
    double firstFrameSeconds = 2;         // ...nor sent its first whole frame by then
    int pendingHandshakes = 64;           // connections authenticating at once (at least the player limit)
    int pendingPerAddress = 4;            // ...of them from one address (PeerAddress.h: an IPv6 /64 is one)
    double idleSeconds = 30;              // a player that sends no frame for this long is dropped (0: never)
    double keepaliveSeconds = 5;          // a client that has sent nothing for this long sends a keepalive (0: never)
    double logRepeatSeconds = 10;         // alike lines about one address: the first, then a count per interval
    std::size_t sendQueueBytes = 32u << 20;  // a peer that lets this much pile up is dropped
    double connectSeconds = 10;
};

struct SpawnRecord {
    std::string name;
    glm::vec3 position{0};
    glm::quat rotation{1, 0, 0, 0};
    int group = 0;
};

struct NetStats {
    std::uint64_t messagesSent = 0, messagesReceived = 0, bytesSent = 0, bytesReceived = 0;
};

class NetHost final : public FrameService {
public:
    explicit NetHost(MessageTable table);
    ~NetHost() override;
    NetHost(const NetHost&) = delete;
    NetHost& operator=(const NetHost&) = delete;

    // False (and logged) when the password is empty or the port cannot be opened.
    bool StartServer(const ServerOptions& options);
    // Starts connecting; onConnectedToServer or onConnectFailed tells how it went.
    void Connect(const std::string& host, int port, const std::string& password);
    // Closes every connection and stops listening.
    void Shutdown();

    // Runs what the network has delivered: handshakes, messages, events. With waitSeconds > 0 it
    // first waits up to that long for something to arrive.
    void Poll(double waitSeconds = 0);
    void SampleInput() override { Poll(); }

    bool IsServer() const;
    bool IsConnectedClient() const;
    bool IsConnecting() const;
    PlayerId OwnPlayer() const;          // 0 on a server, the assigned id on a connected client
    int Port() const;                     // the listening port of a server
    std::vector<PlayerId> Players() const;  // connected clients, in the order they joined
    std::string AddressOf(PlayerId player) const;

    // Remote calls. On the server, CallServer runs the handler at once with the server as sender.
    bool CallServer(const std::string& name, const NetArgs& args);
    bool CallPlayer(PlayerId player, const std::string& name, const NetArgs& args);
    // An encoded message (MessageTable::Encode) to one player, for sending one message to many.
    bool SendEncoded(PlayerId player, const Bytes& message);
    void SpawnEverywhere(const SpawnRecord& record);
    const std::vector<SpawnRecord>& Spawned() const;
    // Closes a client's connection (server) with a logged reason.
    void Disconnect(PlayerId player, const std::string& reason);

    MessageTable& Table();
    NetLimits limits;
    std::function<double()> clock;  // seconds; the steady clock unless a test sets one
    NetStats stats;

    std::function<void()> onServerStarted;
    std::function<void(PlayerId)> onPlayerConnected;
    std::function<void(PlayerId)> onPlayerDisconnected;
    std::function<void()> onConnectedToServer;
    std::function<void(const std::string& reason)> onConnectionLost;
    std::function<void(const std::string& reason)> onConnectFailed;
    std::function<void(const SpawnRecord&)> onSpawn;

    // Bytes queued for a client (server) that it has not taken yet; 0 for one not connected.
    std::size_t QueuedBytes(PlayerId player) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace kv::net
