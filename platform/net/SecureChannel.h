#pragma once
// SecureChannel: both directions of an authenticated connection, each a libsodium secretstream
// (XChaCha20-Poly1305) keyed from the handshake. Every frame is encrypted and authenticated and
// carries its place in the stream, so a changed, dropped, reordered or replayed frame fails to open.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/net/NetValue.h"

namespace kv::net {

using Key32 = std::array<std::uint8_t, 32>;

// Bytes a sealed frame adds to its plain text.
std::size_t SealOverhead();

class SecureChannel {
public:
    SecureChannel();
    ~SecureChannel();
    SecureChannel(SecureChannel&&) noexcept;
    SecureChannel& operator=(SecureChannel&&) noexcept;

    // The header the peer needs to open what this side sends (sent once, in the handshake).
    Bytes StartSending(const Key32& sendKey);
    bool StartReceiving(const Key32& receiveKey, const Bytes& header);
    bool Ready() const;

    Bytes Seal(const std::uint8_t* plain, std::size_t size);
    // The plain text, or none when the frame was not sealed by the peer at this point of the stream.
    std::optional<Bytes> Open(const std::uint8_t* sealed, std::size_t size);

private:
    struct States;
    std::unique_ptr<States> s_;
};

}  // namespace kv::net
