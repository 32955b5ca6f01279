#pragma once
// The handshake of a connection, before anything else crosses it: a password-authenticated key
// exchange (CPace over ristretto255, platform/net/CPace.h), so what crosses lets nobody test a
// password offline, neither someone who records it nor a fake server: each connection is worth at
// most one guess, and wrong guesses are counted per address. The password-related string is an
// Argon2id hash of the password with the server's salt; the server hashes once at start and keeps
// only that hash. Each side confirms the key explicitly (the client first), so a wrong password
// ends the handshake with a refusal instead of a stream that cannot be read. The stream keys come
// from the session key and everything both sent.
//
// Frames (plain, first byte the kind):
//   'H' server hello:   "KVLT", version, salt[16], session id[16], server share[32]
//   'C' client share:   "KVLT", version, client share[32], client tag[64],
//                       secretstream header client→server[24]
//   'S' server confirm: server tag[64], secretstream header server→client[24]
//   'X' refused:        reason[1]
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/CPace.h"
#include "platform/net/NetValue.h"
#include "platform/net/SecureChannel.h"

namespace kv::net {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kSessionIdBytes = 16;
inline constexpr std::size_t kLargestHandshakeFrame = 128;
using Salt = std::array<std::uint8_t, kSaltBytes>;

enum class RefusedReason : std::uint8_t { WrongPassword = 1, Full = 2, TooManyAttempts = 3, Version = 4 };
std::string RefusedText(RefusedReason reason);
Bytes RefusedFrame(RefusedReason reason);

// Initialises libsodium once; false when it cannot be used.
bool NetCryptoReady();

// The password-related string: Argon2id of the password with the server's salt. Clients remember
// the key of each salt, so a process with many connections to one server hashes once.
std::optional<Key32> DerivePasswordKey(std::string_view password, const Salt& salt);

struct HandshakeStep {
    Bytes reply;          // to send, may be empty
    bool failed = false;  // close the connection after sending reply
    bool done = false;    // the channel is ready
    std::string error;    // why it failed (never the password)
    bool wrongPassword = false;
};

class ServerHandshake {
public:
    // passwordKey: DerivePasswordKey(password, salt), made once when the server starts.
    ServerHandshake(const Key32& passwordKey, const Salt& salt);
    ~ServerHandshake();
    ServerHandshake(const ServerHandshake&) = delete;
    ServerHandshake& operator=(const ServerHandshake&) = delete;

    Bytes Hello();
    // Takes the client's share; done (with the server's confirmation to send) or failed.
    HandshakeStep Receive(const std::uint8_t* data, std::size_t size);
    // Asked once the client has proved the password: false refuses with Full.
    std::function<bool()> admit;
    SecureChannel& Channel() { return channel_; }

private:
    Key32 passwordKey_;
    Salt salt_;
    std::array<std::uint8_t, kSessionIdBytes> sid_{};
    cpace::Scalar y_{};
    cpace::Point share_{};
    Bytes hello_;
    int stage_ = 0;
    SecureChannel channel_;
};

class ClientHandshake {
public:
    explicit ClientHandshake(std::string password);
    ~ClientHandshake();
    ClientHandshake(const ClientHandshake&) = delete;
    ClientHandshake& operator=(const ClientHandshake&) = delete;

    // Takes the server's frames in order: its hello, then its confirmation (or a refusal).
    HandshakeStep Receive(const std::uint8_t* data, std::size_t size);
    SecureChannel& Channel() { return channel_; }

private:
    std::string password_;
    cpace::Tag expectedServerTag_{};
    Key32 receiveKey_{};
    int stage_ = 0;
    SecureChannel channel_;
};

}  // namespace kv::net
