/*
 * Keeps one libsodium stream state per direction, each with its own key. The header from
 * StartSending goes to the peer's StartReceiving, and Ready holds once both calls have succeeded
 * here. Each Seal and each successful Open then advances its state, so frames must be opened whole
 * and in the order they were sealed.
 */
#include "platform/net/SecureChannel.h"

#include <sodium.h>

namespace kv::net {

struct SecureChannel::States {
    crypto_secretstream_xchacha20poly1305_state push{};
    crypto_secretstream_xchacha20poly1305_state pull{};
    bool sending = false;
    bool receiving = false;
    bool broken = false;
    ~States() { sodium_memzero(this, sizeof(*this)); }
};

std::size_t SealOverhead() { return crypto_secretstream_xchacha20poly1305_ABYTES; }

SecureChannel::SecureChannel() : s_(std::make_unique<States>()) {}
SecureChannel::~SecureChannel() = default;
// A moved-from channel holds no States, so it may only be destroyed or assigned to.
SecureChannel::SecureChannel(SecureChannel&&) noexcept = default;
SecureChannel& SecureChannel::operator=(SecureChannel&&) noexcept = default;

Bytes SecureChannel::StartSending(const Key32& sendKey) {
    Bytes header(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    crypto_secretstream_xchacha20poly1305_init_push(&s_->push, header.data(), sendKey.data());
    s_->sending = true;
    return header;
}

bool SecureChannel::StartReceiving(const Key32& receiveKey, const Bytes& header) {
    // init_pull takes no length and reads exactly this many bytes, so a shorter header would be
    // read past its end.
    if (header.size() != crypto_secretstream_xchacha20poly1305_HEADERBYTES) return false;
    s_->receiving =
        crypto_secretstream_xchacha20poly1305_init_pull(&s_->pull, header.data(), receiveKey.data()) == 0;
    return s_->receiving;
}

bool SecureChannel::Ready() const { return s_->sending && s_->receiving && !s_->broken; }

Bytes SecureChannel::Seal(const std::uint8_t* plain, std::size_t size) {
    Bytes out(size + crypto_secretstream_xchacha20poly1305_ABYTES);
    crypto_secretstream_xchacha20poly1305_push(&s_->push, out.data(), nullptr, plain, size, nullptr, 0,
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    return out;
}

std::optional<Bytes> SecureChannel::Open(const std::uint8_t* sealed, std::size_t size) {
    if (s_->broken || !s_->receiving) return std::nullopt;
    // A stream that failed once stays failed, a cut frame included: the connection is closed anyway.
    s_->broken = true;
    // Keeps the unsigned subtraction below from wrapping; a frame of exactly ABYTES can still
    // open, to an empty plain text.
    if (size < crypto_secretstream_xchacha20poly1305_ABYTES) return std::nullopt;
    Bytes out(size - crypto_secretstream_xchacha20poly1305_ABYTES);
    unsigned char tag = 0;
    // Seal writes only TAG_MESSAGE, so a frame with another tag fails even if it authenticates.
    if (crypto_secretstream_xchacha20poly1305_pull(&s_->pull, out.data(), nullptr, &tag, sealed, size, nullptr, 0) != 0 ||
        tag != crypto_secretstream_xchacha20poly1305_TAG_MESSAGE)
        return std::nullopt;
    s_->broken = false;
    return out;
}

}  // namespace kv::net
