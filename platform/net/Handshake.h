#pragma once
// The handshake of a connection, before anything else crosses it. Both sides prove they hold the
// password without sending it: each sends a fresh nonce and an ephemeral X25519 key, and each
// answers with a keyed hash (BLAKE2b keyed by an Argon2id hash of the password) over everything
// both sent. The server checks the client's proof first and only then proves itself, so the client
// also knows it reached a server that holds the password. The stream keys mix the X25519 session
// keys with the password key, so neither an eavesdropper nor a relay without the password can
// read or write the stream.
//
// Frames (plain text, first byte the kind):
//   'H' server hello:  "KVLT", version, salt[16], server nonce[32], server key[32]
//   'C' client hello:  "KVLT", version, client nonce[32], client key[32], client proof[32]
//   'S' server proof:  server proof[32], secretstream header server→client[24]
//   'R' client ready:  secretstream header client→server[24]
//   'X' refused:       reason[1]
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/NetValue.h"
#include "platform/net/SecureChannel.h"

namespace kv::net {

inline constexpr std::size_t kSaltBytes = 16;
inline constexpr std::size_t kLargestHandshakeFrame = 128;

enum class RefusedReason : std::uint8_t { WrongPassword = 1, Full = 2, TooManyAttempts = 3, Version = 4 };
std::string RefusedText(RefusedReason reason);
Bytes RefusedFrame(RefusedReason reason);

// Initialises libsodium once; false when it cannot be used.
bool NetCryptoReady();

// The password key: Argon2id of the password with the server's salt. Clients remember the key of
// each salt, so a process with many connections to one server hashes once.
std::optional<Key32> DerivePasswordKey(std::string_view password, const std::array<std::uint8_t, kSaltBytes>& salt);

struct HandshakeStep {
    Bytes reply;          // to send, may be empty
    bool failed = false;  // close the connection after sending reply
    bool done = false;    // the channel is ready
    std::string error;    // why it failed (never the password)
    bool wrongPassword = false;
};

class ServerHandshake {
public:
    ServerHandshake(const Key32& passwordKey, const std::array<std::uint8_t, kSaltBytes>& salt);
    Bytes Hello();
    // Takes the client's frames in order: its hello, then its ready frame.
    HandshakeStep Receive(const std::uint8_t* data, std::size_t size);
    // Asked between the client's proof and the server's: false refuses with Full.
    std::function<bool()> admit;
    SecureChannel& Channel() { return channel_; }

private:
    Key32 passwordKey_;
    std::array<std::uint8_t, kSaltBytes> salt_;
    std::array<std::uint8_t, 32> nonce_{}, pk_{}, sk_{};
    Bytes transcript_;
    Key32 receiveKey_{};
    int stage_ = 0;
    SecureChannel channel_;
};

class ClientHandshake {
public:
    explicit ClientHandshake(std::string password);
    ~ClientHandshake();
    // Takes the server's frames in order: its hello, then its proof.
    HandshakeStep Receive(const std::uint8_t* data, std::size_t size);
    SecureChannel& Channel() { return channel_; }

private:
    std::string password_;
    std::array<std::uint8_t, 32> nonce_{}, pk_{}, sk_{};
    Key32 passwordKey_{};
    Bytes transcript_;
    Key32 sendKey_{}, receiveKey_{};
    int stage_ = 0;
    SecureChannel channel_;
};

}  // namespace kv::net
