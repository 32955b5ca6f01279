/*
 * Drives the whole life of a connection from Poll: Asio handlers run only while the io_context is
 * polled, so nothing moves between polls. A server connection starts in pending, moves to players
 * once its handshake is done, and leaves either through Close, which also raises the events.
 * Received bytes go from ReadFrame to OnFrame, then to the handshake or, once the channel is open,
 * through decryption, the rate limit and the message table to a handler. Outgoing bytes gather in
 * one queue per connection, which StartWrite empties one write at a time.
 */
#include "platform/net/NetHost.h"

#include <asio.hpp>
#include <sodium.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>

#include "platform/Log.h"
#include "platform/LogRepeats.h"
#include "platform/net/Handshake.h"
#include "platform/net/PeerAddress.h"
#include "platform/net/SecureChannel.h"

namespace kv::net {
namespace {

using asio::ip::tcp;

// AddSystemMessages registers both names in every host's table. Add replaces an entry of the same
// name, so a program that adds its own message under either name displaces the built-in handler.
constexpr const char* kWelcome = "@welcome";
constexpr const char* kSpawn = "@spawn";

// The clock starts at an arbitrary point, so only differences between two readings mean anything;
// changes to the wall clock do not move timeouts.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each byte is widened before its shift, because a plain byte would be promoted to a signed int.
// The bytes 44, 1, 0, 0 give 44 + 256 = 300.
std::uint32_t ReadU32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// The inverse of ReadU32: the lowest byte goes first and only the low 32 bits are written, so 300
// becomes 44, 1, 0, 0.
void PutFrameLength(Bytes& out, std::size_t n) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
}

// With %g the text has no trailing zeros: 2.0 prints as "2" and 0.5 as "0.5", where std::to_string
// would give six decimals.
std::string SecondsText(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
}

// Listens on addr:port; the unspecified IPv6 address takes IPv4 peers too (IPV6_V6ONLY off).
std::unique_ptr<tcp::acceptor> Listen(asio::io_context& io, const asio::ip::address& addr, int port, asio::error_code& ec) {
    // Each step runs only if the one before succeeded, so ec keeps the first failure. The options
    // have to be set between open and bind: they need an open socket, and binding is what they
    // affect.
    auto acceptor = std::make_unique<tcp::acceptor>(io);
    tcp::endpoint ep(addr, static_cast<unsigned short>(port));
    acceptor->open(ep.protocol(), ec);
    if (!ec && addr.is_v6() && addr.to_v6().is_unspecified()) acceptor->set_option(asio::ip::v6_only(false), ec);
    if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(ep, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return nullptr;
    return acceptor;
}

// One connection, used by both roles. Every pending asynchronous operation holds a ConnPtr, so the
// object and its buffers outlive removal from pending or players until the last handler has run.
struct Conn : std::enable_shared_from_this<Conn> {
    explicit Conn(asio::io_context& io) : socket(io) {}
    tcp::socket socket;
    // ip: what per-address limits count (PeerAddress::group); address: how logs name the peer.
    std::string ip, address;
    // Assigned by the server when the handshake succeeds. A client's own id is kept in Impl::own
    // instead.
    PlayerId player = kNoPlayer;
    bool open = false;     // authenticated, the channel works
    // Set once by Close and never cleared. Handlers that complete later test it first and return
    // without touching the connection.
    bool closed = false;
    // When the server accepted the connection. Later frames do not move it, so the handshake limit
    // covers the whole handshake and not the pause between frames.
    double since = 0;
    double lastReceived = 0, lastSent = 0;  // the last whole frame each way
    // True after the first whole frame; a partly received one does not count towards
    // firstFrameSeconds.
    bool gotFrame = false;
    // Only the one for this side's role is set, and it is released when the handshake is done and
    // its channel has been moved out.
    std::unique_ptr<ServerHandshake> serverHs;
    std::unique_ptr<ClientHandshake> clientHs;
    SecureChannel channel;
    // Targets of the reads in progress: the length, then the frame. ReadFrame starts the next read
    // only after OnFrame returns, so a frame stays intact while it is handled.
    std::array<std::uint8_t, 4> head{};
    Bytes body;
    std::deque<Bytes> queue;
    // The buffer of the write in progress. Asio reads from it until the write completes, so it
    // must not change while busy is true; new frames wait in queue.
    Bytes writing;
    // Bytes not yet written, counting both queue and writing, and including the 4-byte lengths.
    std::size_t queued = 0;
    bool busy = false;
    // The server's message allowance for this player and when it was last refilled; see OnFrame.
    double tokens = 0, tokensAt = 0;
};
using ConnPtr = std::shared_ptr<Conn>;

}  // namespace

// State and handlers behind NetHost. The handlers capture this object's address, so it lives on
// the heap and stays in one place.
struct NetHost::Impl {
    // Limits, clock and events are read from here at the moment of use, so changes take effect at
    // once. The exception is logRepeatSeconds, which StartServer copies into repeats.
    NetHost& host;
    asio::io_context io;  // first: outlives every socket below
    MessageTable table;
    // Decides how frames are read and what Close reports. It stays Client after a failed or lost
    // connection, so Shutdown must come before the next Connect or StartServer.
    enum class Role { None, Server, Client } role = Role::None;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<tcp::resolver> resolver;
    ServerOptions options;
    Key32 passwordKey{};
    std::array<std::uint8_t, kSaltBytes> salt{};
    std::map<PlayerId, ConnPtr> players;  // id order is join order
    std::vector<ConnPtr> pending;         // server: still in the handshake
    ConnPtr server;                       // client: the connection to the server
    // Client: true from the welcome message until Close. An open channel alone does not count as
    // connected, since the player id is not known yet.
    bool welcomed = false;
    PlayerId own = kNoPlayer;
    PlayerId nextPlayer = 1;
    std::map<std::string, std::deque<double>> failures;  // address -> times of wrong passwords
    // On a server, what was spawned, replayed to each player that joins; on a client, what the
    // server has announced so far.
    std::vector<SpawnRecord> spawned;
    std::string target;  // client: host:port, for logs
    double connectStarted = 0;
    LogRepeats repeats;     // lines about connections that never authenticated
    std::string listening;  // server: what the acceptor listens on, for the log

    Impl(NetHost& h, MessageTable t) : host(h), table(std::move(t)) {}

    double Now() const { return host.clock ? host.clock() : SteadySeconds(); }

    // ---- sending ------------------------------------------------------------------------------

    void QueueFrame(const ConnPtr& c, Bytes frame) {
        if (c->closed) return;
        c->lastSent = Now();
        c->queued += frame.size();
        host.stats.bytesSent += frame.size();
        c->queue.push_back(std::move(frame));
        // The frame just added counts too. Without this bound, a peer that stops reading would
        // make the queue grow with every message.
        if (c->queued > host.limits.sendQueueBytes) {
            Close(c, "over " + std::to_string(host.limits.sendQueueBytes) + " bytes wait to be sent; the peer does not read");
            return;
        }
        StartWrite(c);
    }

    // For handshake frames, which are exchanged before there is a channel: the same length prefix,
    // but the contents are not sealed.
    void SendPlain(const ConnPtr& c, const Bytes& plain) {
        Bytes frame;
        frame.reserve(4 + plain.size());
        PutFrameLength(frame, plain.size());
        frame.insert(frame.end(), plain.begin(), plain.end());
        QueueFrame(c, std::move(frame));
    }

    // False when the connection is absent, closed or still in its handshake. The last check is
    // needed because queueing this very message can pass the queue limit and close the connection.
    bool SendSealed(const ConnPtr& c, const Bytes& message) {
        if (!c || c->closed || !c->open) return false;
        ++host.stats.messagesSent;
        SealAndQueue(c, message.data(), message.size());
        return !c->closed;
    }

    // Seals and queues in one step, since the receiver rejects frames that arrive out of order.
    // Nothing may seal a frame and queue it later.
    void SealAndQueue(const ConnPtr& c, const std::uint8_t* data, std::size_t size) {
        Bytes sealed = c->channel.Seal(data, size);
        Bytes frame;
        frame.reserve(4 + sealed.size());
        PutFrameLength(frame, sealed.size());
        frame.insert(frame.end(), sealed.begin(), sealed.end());
        QueueFrame(c, std::move(frame));
    }

    // A keepalive is a sealed frame with nothing in it: it takes its place in the stream like any
    // other frame, so it cannot be forged or replayed either.
    void SendKeepalive(const ConnPtr& c) {
        if (c && c->open && !c->closed) SealAndQueue(c, nullptr, 0);
    }

    void StartWrite(const ConnPtr& c) {
        // Asio allows only one async_write on a socket at a time, as overlapping ones could mix
        // their bytes. While one runs, frames collect in queue and its completion calls StartWrite
        // again.
        if (c->busy || c->queue.empty() || c->closed) return;
        c->writing.clear();
        // Joins all waiting frames into one buffer, so many small messages cost one write. Each
        // keeps its own length prefix, so the receiver can still tell them apart.
        for (Bytes& f : c->queue) c->writing.insert(c->writing.end(), f.begin(), f.end());
        c->queue.clear();
        c->busy = true;
        asio::async_write(c->socket, asio::buffer(c->writing), [this, c](const asio::error_code& ec, std::size_t n) {
            if (c->closed) return;
            c->busy = false;
            // Subtracts what was really written. With 150 bytes queued, of which 100 were in this
            // write, 50 remain for the next one.
            c->queued -= std::min(c->queued, n);
            if (ec) {
                Close(c, "sending failed: " + ec.message());
                return;
            }
            StartWrite(c);
        });
    }

    // A tiny plain frame written at once, for a refusal right before the socket closes.
    void WriteNow(const ConnPtr& c, const Bytes& plain) {
        Bytes frame;
        PutFrameLength(frame, plain.size());
        frame.insert(frame.end(), plain.begin(), plain.end());
        asio::error_code ec;
        asio::write(c->socket, asio::buffer(frame), ec);
    }

    // Close drops the queue and closes the socket, so a refusal sent through QueueFrame could be
    // lost; hence the direct write first.
    void Refuse(const ConnPtr& c, RefusedReason reason, const std::string& why) {
        WriteNow(c, RefusedFrame(reason));
        Close(c, why);
    }

    // ---- closing ------------------------------------------------------------------------------

    void Close(const ConnPtr& c, const std::string& reason) {
        if (c->closed) return;
        c->closed = true;
        asio::error_code ec;
        c->socket.shutdown(tcp::socket::shutdown_both, ec);
        c->socket.close(ec);
        c->queue.clear();
        if (role == Role::Server) {
            if (c->open) {
                players.erase(c->player);
                Log::Info("Net: player " + std::to_string(c->player) + " (" + c->address + ") disconnected: " + reason);
                if (host.onPlayerDisconnected) host.onPlayerDisconnected(c->player);
            } else {
                std::erase(pending, c);
                // One line per connection would let anyone fill the log: one per address and interval.
                repeats.Write(LogLevel::Info, "Net: connections from " + c->ip + " closed during the handshake",
                              "Net: connection from " + c->address + " closed during the handshake: " + reason, Now());
            }
        } else if (role == Role::Client && c == server) {
            // Saved before the reset, because it decides the event: onConnectionLost after a
            // welcome, onConnectFailed for any failure before it, including a refused password.
            const bool wasConnected = welcomed;
            welcomed = false;
            own = kNoPlayer;
            if (wasConnected) {
                Log::Warning("Net: connection to the server lost: " + reason);
                if (host.onConnectionLost) host.onConnectionLost(reason);
            } else {
                Log::Warning("Net: could not connect to " + target + ": " + reason);
                if (host.onConnectFailed) host.onConnectFailed(reason);
            }
        }
    }

    // ---- reading ------------------------------------------------------------------------------

    std::size_t FrameLimit(const Conn& c) const {
        return c.open ? table.LargestMessage() + SealOverhead() : kLargestHandshakeFrame;
    }

    // Reads the 4-byte length, then exactly that many bytes, hands the frame over and starts
    // again. The chain ends when the connection is closed.
    void ReadFrame(const ConnPtr& c) {
        asio::async_read(c->socket, asio::buffer(c->head), [this, c](const asio::error_code& ec, std::size_t) {
            if (c->closed) return;
            if (ec) {
                Close(c, ec == asio::error::eof ? "the peer closed the connection" : ec.message());
                return;
            }
            const std::size_t len = ReadU32(c->head.data());
            const std::size_t limit = FrameLimit(*c);
            // Checked before the resize, so a peer cannot make this side allocate more than the
            // largest valid frame. Even a keepalive has a nonzero length here, because sealing
            // adds its own bytes.
            if (len == 0 || len > limit) {
                Close(c, "a frame of " + std::to_string(len) + " bytes is outside the limit of " + std::to_string(limit));
                return;
            }
            c->body.resize(len);
            asio::async_read(c->socket, asio::buffer(c->body), [this, c](const asio::error_code& ec2, std::size_t) {
                if (c->closed) return;
                if (ec2) {
                    Close(c, ec2 == asio::error::eof ? "the peer closed the connection" : ec2.message());
                    return;
                }
                host.stats.bytesReceived += 4 + c->body.size();
                c->lastReceived = Now();
                c->gotFrame = true;
                OnFrame(c);
                if (!c->closed) ReadFrame(c);
            });
        });
    }

    void OnFrame(const ConnPtr& c) {
        if (!c->open) {
            OnHandshakeFrame(c);
            return;
        }
        // One failed frame ends the connection; skipping it would leave the two ends disagreeing
        // about the position in the stream.
        std::optional<Bytes> plain = c->channel.Open(c->body.data(), c->body.size());
        if (!plain) {
            Close(c, "a frame failed its authentication (changed, replayed or out of order)");
            return;
        }
        if (role == Role::Server) {
            const double now = Now();
            // A token bucket: time refills it up to messageBurst and each frame takes one token.
            // With the defaults, an empty bucket holds 600 × 0.5 = 300 tokens after half a second
            // and is full at 1200 after two.
            c->tokens = std::min(host.limits.messageBurst, c->tokens + (now - c->tokensAt) * host.limits.messagesPerSecond);
            c->tokensAt = now;
            if (c->tokens < 1) {
                Close(c, "over " + std::to_string(static_cast<int>(host.limits.messagesPerSecond)) + " messages a second");
                return;
            }
            c->tokens -= 1;
        }
        // This comes after the rate limit, so keepalives use up tokens too, but they are not
        // counted in messagesReceived.
        if (plain->empty()) return;  // a keepalive: it only shows the peer is still there
        DecodeResult r = table.Decode(plain->data(), plain->size(), role == Role::Server);
        if (!r.message) {
            Close(c, r.error);
            return;
        }
        ++host.stats.messagesReceived;
        const MessageEntry& entry = *r.message->entry;
        if (entry.handler) entry.handler(role == Role::Server ? c->player : kServerPlayer, r.message->args);
    }

    void OnHandshakeFrame(const ConnPtr& c) {
        if (role == Role::Server) {
            HandshakeStep step = c->serverHs->Receive(c->body.data(), c->body.size());
            if (step.failed) {
                // Only wrong passwords count towards the address limit in Limited; other handshake
                // failures just close the connection.
                if (step.wrongPassword) {
                    failures[c->ip].push_back(Now());
                    Log::Warning("Net: refused " + c->address + ": wrong password");
                }
                if (!step.reply.empty()) WriteNow(c, step.reply);
                Close(c, step.error);
                return;
            }
            // Has to go out before open is set and anything sealed is sent, because the client
            // needs this plain reply to finish its own handshake.
            if (!step.reply.empty()) SendPlain(c, step.reply);
            if (step.done) {
                // Moved out before the reset below destroys the handshake that holds it.
                c->channel = std::move(c->serverHs->Channel());
                c->serverHs.reset();
                c->open = true;
                c->player = nextPlayer++;
                // The bucket starts full, so a player may send a whole burst right after joining.
                c->tokens = host.limits.messageBurst;
                c->tokensAt = Now();
                std::erase(pending, c);
                players[c->player] = c;
                Log::Info("Net: player " + std::to_string(c->player) + " connected from " + c->address);
                // The welcome goes first, so the client knows its id and has raised
                // onConnectedToServer before the first spawn arrives.
                SendSealed(c, *table.Encode(kWelcome, {static_cast<std::int32_t>(c->player)}));
                for (const SpawnRecord& s : spawned) SendSealed(c, EncodeSpawn(s));
                // Sending the spawns can overflow the queue and close the connection; the player
                // is then already gone and is not announced.
                if (!c->closed && host.onPlayerConnected) host.onPlayerConnected(c->player);
            }
            return;
        }
        HandshakeStep step = c->clientHs->Receive(c->body.data(), c->body.size());
        if (!step.reply.empty()) SendPlain(c, step.reply);
        if (step.failed) {
            Close(c, step.error);
            return;
        }
        if (step.done) {
            c->channel = std::move(c->clientHs->Channel());
            c->clientHs.reset();
            c->open = true;
        }
    }

    // ---- system messages ----------------------------------------------------------------------

    Bytes EncodeSpawn(const SpawnRecord& s) const {
        // The order here must match the types and indices in AddSystemMessages: name, group,
        // position, then the rotation as x, y, z, w.
        return *table.Encode(kSpawn, {s.name, static_cast<std::int32_t>(s.group), s.position.x, s.position.y,
                                      s.position.z, s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w});
    }

    void AddSystemMessages() {
        // The encoded size is 1 + 8 for the name, 1 for the argument count and 1 + 4 for the int:
        // 15 bytes, within the limit of 16.
        table.Add({kWelcome, {NetType::Int}, 16, Route::ToClient, [this](PlayerId, const NetArgs& a) {
                       // Ignores a second welcome, and does nothing on a server, where there is no
                       // server connection.
                       if (welcomed || !server) return;
                       welcomed = true;
                       own = IntArg(a, 0);
                       Log::Info("Net: connected to " + target + " as player " + std::to_string(own));
                       if (host.onConnectedToServer) host.onConnectedToServer();
                   }});
        // Without the text of the object's name, the message takes 8 bytes for its header, 5 for
        // the string's type and length, 5 for the int and 7 × 5 for the floats: 53 in all. That
        // leaves 267 bytes for the name.
        table.Add({kSpawn,
                   {NetType::String, NetType::Int, NetType::Float, NetType::Float, NetType::Float, NetType::Float,
                    NetType::Float, NetType::Float, NetType::Float},
                   320, Route::ToClient, [this](PlayerId, const NetArgs& a) {
                       SpawnRecord s;
                       s.name = StringArg(a, 0);
                       s.group = IntArg(a, 1);
                       s.position = {FloatArg(a, 2), FloatArg(a, 3), FloatArg(a, 4)};
                       // glm::quat takes w first, while the message carries it last, hence index 8
                       // before 5, 6 and 7.
                       s.rotation = glm::quat(FloatArg(a, 8), FloatArg(a, 5), FloatArg(a, 6), FloatArg(a, 7));
                       spawned.push_back(s);
                       if (host.onSpawn) host.onSpawn(s);
                   }});
    }

    // ---- server -------------------------------------------------------------------------------

    bool Limited(const std::string& ip) {
        auto it = failures.find(ip);
        if (it == failures.end()) return false;
        const double now = Now();
        while (!it->second.empty() && now - it->second.front() > host.limits.failedWindowSeconds) it->second.pop_front();
        if (it->second.empty()) {
            failures.erase(it);
            return false;
        }
        return static_cast<int>(it->second.size()) >= host.limits.failedAttempts;
    }

    void Accept() {
        acceptor->async_accept([this](const asio::error_code& ec, tcp::socket socket) {
            // CloseAll closes the acceptor and then polls, which runs this handler once more;
            // returning here ends the accept chain. Any other error skips one connection and
            // accepting goes on.
            if (!acceptor || !acceptor->is_open()) return;
            if (!ec) OnAccepted(std::move(socket));
            Accept();
        });
    }

    void OnAccepted(tcp::socket socket) {
        auto c = std::make_shared<Conn>(io);
        c->socket = std::move(socket);
        asio::error_code ec;
        tcp::endpoint remote = c->socket.remote_endpoint(ec);
        // The endpoint cannot be read if the peer has already gone. Such connections all share the
        // address "?" and so count together against the limits.
        const PeerAddress peer = ec ? PeerAddress{"?", "?", "?"} : DescribePeer(remote.address().to_string(), remote.port());
        c->ip = peer.group;
        c->address = peer.shown;
        // Turns off Nagle's algorithm, so small messages are not held back to be merged with later
        // ones.
        c->socket.set_option(tcp::no_delay(true), ec);
        c->since = c->lastReceived = Now();
        // Added before the checks, because OverPendingLimits counts this connection too and Close
        // removes it from pending.
        pending.push_back(c);
        if (Limited(c->ip)) {
            Refuse(c, RefusedReason::TooManyAttempts, "too many wrong passwords from " + c->ip);
            return;
        }
        if (std::string why = OverPendingLimits(*c); !why.empty()) {
            Close(c, why);
            return;
        }
        if (static_cast<int>(players.size()) >= options.maxConnections) {
            Refuse(c, RefusedReason::Full, "the server is full (" + std::to_string(options.maxConnections) + " players)");
            return;
        }
        c->serverHs = std::make_unique<ServerHandshake>(passwordKey, salt);
        // Several handshakes can be under way when one place is left, so the check above is not
        // enough; this lets the handshake ask again later.
        c->serverHs->admit = [this] { return static_cast<int>(players.size()) < options.maxConnections; };
        SendPlain(c, c->serverHs->Hello());
        ReadFrame(c);
    }

    // Why a new connection (already in pending) may not start its handshake. One address may hold
    // only a few handshakes, so it cannot keep everyone else out; the total stays bounded too.
    std::string OverPendingLimits(const Conn& c) const {
        const auto fromThere = std::count_if(pending.begin(), pending.end(), [&](const ConnPtr& p) { return p->ip == c.ip; });
        // The new connection is in the count, hence > and not >=: with a limit of 4, the fourth
        // from one address goes ahead and the fifth is closed.
        if (fromThere > host.limits.pendingPerAddress)
            return "over " + std::to_string(host.limits.pendingPerAddress) + " connections from " + c.ip +
                   " are authenticating at once";
        // At least maxConnections, so a full set of players can join at once: 100 players raise
        // the default of 64 to 100.
        if (static_cast<int>(pending.size()) > std::max(host.limits.pendingHandshakes, options.maxConnections))
            return "too many connections are authenticating at once";
        return {};
    }

    void CheckTimeouts() {
        const double now = Now();
        if (role == Role::Server) {
            // Collected first and closed afterwards, because Close erases from the containers
            // being walked here.
            std::vector<std::pair<ConnPtr, std::string>> late;
            for (const ConnPtr& c : pending) {
                if (!c->gotFrame && now - c->since > host.limits.firstFrameSeconds)
                    late.emplace_back(c, "no first frame within " + SecondsText(host.limits.firstFrameSeconds) + " s");
                else if (now - c->since > host.limits.handshakeSeconds)
                    late.emplace_back(c, "the handshake took too long");
            }
            if (host.limits.idleSeconds > 0)
                for (auto& [id, c] : players)
                    if (now - c->lastReceived > host.limits.idleSeconds)
                        late.emplace_back(c, "nothing received for " + SecondsText(host.limits.idleSeconds) + " s");
            for (auto& [c, why] : late) Close(c, why);
            repeats.Flush(now);
        } else if (role == Role::Client && server && !server->closed && !welcomed &&
                   now - connectStarted > host.limits.connectSeconds) {
            Close(server, "no answer within " + std::to_string(static_cast<int>(host.limits.connectSeconds)) + " seconds");
        } else if (role == Role::Client && server && server->open && host.limits.keepaliveSeconds > 0 &&
                   now - server->lastSent >= host.limits.keepaliveSeconds) {
            SendKeepalive(server);
        }
    }

    bool StartListening(const ServerOptions& o) {
        asio::error_code ec;
        asio::ip::address addr = asio::ip::make_address(o.bindAddress, ec);
        if (ec) {
            Log::Error("Net: \"" + o.bindAddress + "\" is not an address to listen on");
            return false;
        }
        const bool everywhere = addr.is_v6() && addr.to_v6().is_unspecified();
        acceptor = Listen(io, addr, o.port, ec);
        listening = everywhere ? "IPv6 and IPv4" : o.bindAddress;
        // Falls back to IPv4 only for the unspecified IPv6 address; a specific address that fails
        // is reported as it is. If both attempts fail, the IPv4 error is the one logged.
        if (!acceptor && everywhere) {
            asio::error_code v4;
            acceptor = Listen(io, asio::ip::address_v4::any(), o.port, v4);
            if (acceptor) {
                Log::Warning("Net: cannot listen on IPv6 (" + ec.message() + "); listening on IPv4 only");
                listening = "IPv4 only";
            } else {
                ec = v4;
            }
        }
        if (!acceptor) {
            Log::Error("Net: cannot listen on port " + std::to_string(o.port) + ": " + ec.message());
            return false;
        }
        return true;
    }

    // Ends everything in a fixed order: stop accepting and resolving, close the connections, let
    // the cancelled handlers run, then release the objects they refer to. The role must still be
    // set here, since Close uses it to choose the event.
    void CloseAll(const std::string& reason) {
        if (acceptor) {
            asio::error_code ec;
            acceptor->close(ec);
        }
        if (resolver) resolver->cancel();
        // A copy, because Close removes entries from pending and players as it goes.
        std::vector<ConnPtr> all = pending;
        for (auto& [id, c] : players) all.push_back(c);
        if (server) all.push_back(server);
        for (const ConnPtr& c : all) Close(c, reason);
        repeats.FlushAll();
        io.restart();
        io.poll();  // the aborted operations finish and let go of their connections
        acceptor.reset();
        resolver.reset();
        pending.clear();
        players.clear();
        server.reset();
    }
};

// Impl keeps a reference to this host, and the system messages are added to the caller's table
// before any connection can exist.
NetHost::NetHost(MessageTable table) : impl_(std::make_unique<Impl>(*this, std::move(table))) {
    NetCryptoReady();
    impl_->AddSystemMessages();
}

NetHost::~NetHost() {
    // Events would reach owners that are going away.
    onPlayerDisconnected = nullptr;
    onConnectionLost = nullptr;
    onConnectFailed = nullptr;
    impl_->CloseAll("the peer shut down");
}

MessageTable& NetHost::Table() { return impl_->table; }

// Checks everything that can fail before setting the role, so after a false return the host is
// still idle and may try again.
bool NetHost::StartServer(const ServerOptions& options) {
    Impl& m = *impl_;
    if (m.role != Impl::Role::None) {
        Log::Error("Net: this peer is already a " + std::string(m.role == Impl::Role::Server ? "server" : "client"));
        return false;
    }
    if (options.password.empty()) {
        Log::Error("Net: a server needs a password; none was given");
        return false;
    }
    if (options.maxConnections < 1) {
        Log::Error("Net: a server needs room for at least 1 player (" + std::to_string(options.maxConnections) + " given)");
        return false;
    }
    if (!NetCryptoReady()) {
        Log::Error("Net: the cryptography library could not start");
        return false;
    }
    // A new salt for each start; the key depends on it, and the same salt is handed to every
    // handshake along with that key.
    randombytes_buf(m.salt.data(), m.salt.size());
    std::optional<Key32> key = DerivePasswordKey(options.password, m.salt);
    if (!key) {
        Log::Error("Net: the password could not be hashed");
        return false;
    }
    m.passwordKey = *key;
    if (!m.StartListening(options)) return false;
    m.options = options;
    // Handshakes work with passwordKey, so the stored options do not need the password.
    m.options.password.clear();
    // Set before accepting, because Close and OnFrame act by role.
    m.role = Impl::Role::Server;
    m.own = kServerPlayer;
    m.repeats.SetInterval(limits.logRepeatSeconds);
    Log::Info("Net: server listening on port " + std::to_string(Port()) + " (" + m.listening + ") for at most " +
              std::to_string(options.maxConnections) + " players");
    // The clients' own settings are not known here, so their default keepalive of 5 s is assumed:
    // a limit under 10 s, such as 8, gives the warning.
    if (limits.idleSeconds > 0 && limits.idleSeconds < 2 * NetLimits{}.keepaliveSeconds)
        Log::Warning("Net: players are dropped after " + SecondsText(limits.idleSeconds) +
                     " s without a frame, but clients send keepalives only every " +
                     SecondsText(NetLimits{}.keepaliveSeconds) + " s: quiet players will be dropped");
    m.Accept();
    if (onServerStarted) onServerStarted();
    return true;
}

// Returns at once; resolving, connecting and the handshake go on in later calls to Poll. Each step
// checks closed first, because the time limit or Shutdown may have ended the attempt meanwhile.
void NetHost::Connect(const std::string& host, int port, const std::string& password) {
    Impl& m = *impl_;
    if (m.role != Impl::Role::None) {
        Log::Error("Net: this peer is already connected or serving");
        return;
    }
    m.role = Impl::Role::Client;
    m.target = host + ":" + std::to_string(port);
    m.server = std::make_shared<Conn>(m.io);
    m.server->clientHs = std::make_unique<ClientHandshake>(password);
    m.connectStarted = m.Now();
    m.resolver = std::make_unique<tcp::resolver>(m.io);
    ConnPtr c = m.server;
    m.resolver->async_resolve(host, std::to_string(port), [&m, c](const asio::error_code& ec, tcp::resolver::results_type results) {
        if (c->closed) return;
        if (ec) {
            m.Close(c, "cannot resolve the address: " + ec.message());
            return;
        }
        asio::async_connect(c->socket, results, [&m, c](const asio::error_code& ec2, const tcp::endpoint& ep) {
            if (c->closed) return;
            if (ec2) {
                m.Close(c, ec2.message());
                return;
            }
            asio::error_code ignored;
            c->socket.set_option(tcp::no_delay(true), ignored);
            c->address = ep.address().to_string() + ":" + std::to_string(ep.port());
            // The client only listens at first: the server opens the handshake with its hello.
            m.ReadFrame(c);
        });
    });
}

// The role is cleared last, because Close needs it to raise the disconnect events. Afterwards the
// host can start or connect again.
void NetHost::Shutdown() { impl_->CloseAll("the peer shut down"); impl_->role = Impl::Role::None; }

void NetHost::Poll(double waitSeconds) {
    Impl& m = *impl_;
    // An io_context that has run out of work stays stopped and would run nothing until restarted.
    // The wait below can stop it again, hence the second restart.
    m.io.restart();
    // Waits for one handler at most; poll then runs whatever else is ready without waiting. A
    // waitSeconds of 0.25 becomes 250000 microseconds.
    if (waitSeconds > 0) m.io.run_one_for(std::chrono::microseconds(static_cast<std::int64_t>(waitSeconds * 1e6)));
    m.io.restart();
    m.io.poll();
    // After the handlers, so a frame that has just arrived counts before its sender is judged
    // idle.
    m.CheckTimeouts();
}

bool NetHost::IsServer() const { return impl_->role == Impl::Role::Server; }
bool NetHost::IsConnectedClient() const { return impl_->role == Impl::Role::Client && impl_->welcomed; }
// The connection object is kept after a failure until Shutdown, so its closed flag tells a running
// attempt from a failed one.
bool NetHost::IsConnecting() const {
    return impl_->role == Impl::Role::Client && !impl_->welcomed && impl_->server && !impl_->server->closed;
}
PlayerId NetHost::OwnPlayer() const { return impl_->own; }

// Asks the socket and not the options, because with port 0 the system picks the number. Gives 0
// when not listening.
int NetHost::Port() const {
    if (!impl_->acceptor) return 0;
    asio::error_code ec;
    auto ep = impl_->acceptor->local_endpoint(ec);
    return ec ? 0 : ep.port();
}

std::vector<PlayerId> NetHost::Players() const {
    std::vector<PlayerId> out;
    out.reserve(impl_->players.size());
    for (auto& [id, c] : impl_->players) out.push_back(id);
    return out;
}

std::string NetHost::AddressOf(PlayerId player) const {
    auto it = impl_->players.find(player);
    return it == impl_->players.end() ? std::string() : it->second->address;
}

// Encodes first on a server too, so a local call fails on wrong arguments just as a remote one
// does. A client gets false until it has been welcomed.
bool NetHost::CallServer(const std::string& name, const NetArgs& args) {
    Impl& m = *impl_;
    std::string error;
    std::optional<Bytes> msg = m.table.Encode(name, args, &error);
    if (!msg) {
        Log::Error("Net: " + error);
        return false;
    }
    if (m.role == Impl::Role::Server) {
        // Not null, since encoding under this name has just succeeded.
        const MessageEntry* entry = m.table.Find(name);
        if (entry->handler) entry->handler(kServerPlayer, args);
        return true;
    }
    return m.welcomed && m.SendSealed(m.server, *msg);
}

bool NetHost::CallPlayer(PlayerId player, const std::string& name, const NetArgs& args) {
    std::string error;
    std::optional<Bytes> msg = impl_->table.Encode(name, args, &error);
    if (!msg) {
        Log::Error("Net: " + error);
        return false;
    }
    return SendEncoded(player, *msg);
}

bool NetHost::SendEncoded(PlayerId player, const Bytes& message) {
    auto it = impl_->players.find(player);
    return it != impl_->players.end() && impl_->SendSealed(it->second, message);
}

void NetHost::SpawnEverywhere(const SpawnRecord& record) {
    Impl& m = *impl_;
    if (m.role != Impl::Role::Server) {
        Log::Error("Net: only the server creates objects on every peer (\"" + record.name + "\")");
        return;
    }
    // Stored before sending, so a player that joins later receives it from the handshake code.
    m.spawned.push_back(record);
    if (onSpawn) onSpawn(record);
    Bytes msg = m.EncodeSpawn(record);
    // Walks a copy, because a send that overflows a queue closes that player and erases it from
    // players.
    for (auto& [id, c] : std::map<PlayerId, ConnPtr>(m.players)) m.SendSealed(c, msg);
}

const std::vector<SpawnRecord>& NetHost::Spawned() const { return impl_->spawned; }

void NetHost::Disconnect(PlayerId player, const std::string& reason) {
    auto it = impl_->players.find(player);
    // The copied pointer keeps the connection alive while Close erases the map entry it came from.
    // An unknown player is ignored.
    if (it != impl_->players.end()) impl_->Close(ConnPtr(it->second), reason);
}

std::size_t NetHost::QueuedBytes(PlayerId player) const {
    auto it = impl_->players.find(player);
    return it == impl_->players.end() ? 0 : it->second->queued;
}

}  // namespace kv::net
