#include "platform/net/Handshake.h"

#include <sodium.h>

#include <cstring>
#include <map>
#include <mutex>

namespace kv::net {
namespace {

constexpr std::uint8_t kVersion = 1;
constexpr char kMagic[4] = {'K', 'V', 'L', 'T'};
constexpr std::size_t kHelloServer = 1 + 4 + 1 + kSaltBytes + 32 + 32;
constexpr std::size_t kHelloClient = 1 + 4 + 1 + 32 + 32 + 32;
constexpr std::size_t kHeader = crypto_secretstream_xchacha20poly1305_HEADERBYTES;

void Append(Bytes& out, const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// BLAKE2b-256 keyed by the password key, over a label and the transcript (and extra key material).
Key32 KeyedHash(const Key32& key, std::string_view label, const Bytes& transcript,
                const std::uint8_t* extra = nullptr, std::size_t extraSize = 0) {
    crypto_generichash_state st;
    crypto_generichash_init(&st, key.data(), key.size(), 32);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(label.data()), label.size());
    if (extra) crypto_generichash_update(&st, extra, extraSize);
    crypto_generichash_update(&st, transcript.data(), transcript.size());
    Key32 out;
    crypto_generichash_final(&st, out.data(), out.size());
    return out;
}

bool MagicAndVersion(const std::uint8_t* p) { return std::memcmp(p, kMagic, 4) == 0 && p[4] == kVersion; }

HandshakeStep Fail(std::string why, Bytes reply = {}) {
    HandshakeStep s;
    s.failed = true;
    s.error = std::move(why);
    s.reply = std::move(reply);
    return s;
}

}  // namespace

std::string RefusedText(RefusedReason reason) {
    switch (reason) {
        case RefusedReason::WrongPassword: return "wrong password";
        case RefusedReason::Full: return "the server is full";
        case RefusedReason::TooManyAttempts: return "too many failed attempts from this address; try again later";
        case RefusedReason::Version: return "the server speaks another protocol version";
    }
    return "refused";
}

Bytes RefusedFrame(RefusedReason reason) { return {'X', static_cast<std::uint8_t>(reason)}; }

bool NetCryptoReady() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<Key32> DerivePasswordKey(std::string_view password, const std::array<std::uint8_t, kSaltBytes>& salt) {
    static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
    if (!NetCryptoReady()) return std::nullopt;
    static std::mutex mutex;
    // Keyed by a hash of the password, so the cache holds no copy of it.
    static std::map<std::pair<Key32, std::array<std::uint8_t, kSaltBytes>>, Key32> cache;
    std::lock_guard lock(mutex);
    Key32 digest;
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), nullptr, 0);
    auto key = std::make_pair(digest, salt);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Key32 out;
    if (crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    cache.emplace(std::move(key), out);
    return out;
}

// ---- server ---------------------------------------------------------------------------------

ServerHandshake::ServerHandshake(const Key32& passwordKey, const std::array<std::uint8_t, kSaltBytes>& salt)
    : passwordKey_(passwordKey), salt_(salt) {
    NetCryptoReady();
    randombytes_buf(nonce_.data(), nonce_.size());
    crypto_kx_keypair(pk_.data(), sk_.data());
}

Bytes ServerHandshake::Hello() {
    Bytes out{'H'};
    Append(out, kMagic, 4);
    out.push_back(kVersion);
    Append(out, salt_.data(), salt_.size());
    Append(out, nonce_.data(), nonce_.size());
    Append(out, pk_.data(), pk_.size());
    transcript_.assign(out.begin() + 6, out.end());  // salt, nonce, key
    stage_ = 1;
    return out;
}

HandshakeStep ServerHandshake::Receive(const std::uint8_t* p, std::size_t n) {
    if (stage_ == 1) {
        if (n != kHelloClient || p[0] != 'C') return Fail("not a client hello");
        if (!MagicAndVersion(p + 1)) return Fail("another protocol or version", RefusedFrame(RefusedReason::Version));
        const std::uint8_t* clientNonce = p + 6;
        const std::uint8_t* clientKey = p + 38;
        const std::uint8_t* clientProof = p + 70;
        Append(transcript_, clientNonce, 32);
        Append(transcript_, clientKey, 32);
        Key32 expected = KeyedHash(passwordKey_, "kavelt client proof", transcript_);
        if (crypto_verify_32(expected.data(), clientProof) != 0) {
            HandshakeStep s = Fail("wrong password", RefusedFrame(RefusedReason::WrongPassword));
            s.wrongPassword = true;
            return s;
        }
        if (admit && !admit()) return Fail("the server is full", RefusedFrame(RefusedReason::Full));
        std::uint8_t rx[32], tx[32];
        if (crypto_kx_server_session_keys(rx, tx, pk_.data(), sk_.data(), clientKey) != 0)
            return Fail("unusable client key");
        Key32 sendKey = KeyedHash(passwordKey_, "kavelt server to client", transcript_, tx, 32);
        receiveKey_ = KeyedHash(passwordKey_, "kavelt client to server", transcript_, rx, 32);
        sodium_memzero(rx, 32);
        sodium_memzero(tx, 32);
        sodium_memzero(sk_.data(), sk_.size());
        Key32 proof = KeyedHash(passwordKey_, "kavelt server proof", transcript_);
        HandshakeStep s;
        s.reply = {'S'};
        Append(s.reply, proof.data(), proof.size());
        Bytes header = channel_.StartSending(sendKey);
        sodium_memzero(sendKey.data(), sendKey.size());
        s.reply.insert(s.reply.end(), header.begin(), header.end());
        stage_ = 2;
        return s;
    }
    if (stage_ == 2) {
        if (n != 1 + kHeader || p[0] != 'R') return Fail("not a client ready frame");
        bool ok = channel_.StartReceiving(receiveKey_, Bytes(p + 1, p + n));
        sodium_memzero(receiveKey_.data(), receiveKey_.size());
        if (!ok) return Fail("unusable stream header");
        stage_ = 3;
        HandshakeStep s;
        s.done = true;
        return s;
    }
    return Fail("unexpected handshake frame");
}

// ---- client ---------------------------------------------------------------------------------

ClientHandshake::ClientHandshake(std::string password) : password_(std::move(password)) {
    NetCryptoReady();
    randombytes_buf(nonce_.data(), nonce_.size());
    crypto_kx_keypair(pk_.data(), sk_.data());
}

ClientHandshake::~ClientHandshake() {
    sodium_memzero(password_.data(), password_.size());
    sodium_memzero(sk_.data(), sk_.size());
    sodium_memzero(passwordKey_.data(), passwordKey_.size());
}

HandshakeStep ClientHandshake::Receive(const std::uint8_t* p, std::size_t n) {
    if (stage_ == 0) {
        if (n == 2 && p[0] == 'X') return Fail(RefusedText(static_cast<RefusedReason>(p[1])));
        if (n != kHelloServer || p[0] != 'H') return Fail("not a server hello");
        if (!MagicAndVersion(p + 1)) return Fail("the server speaks another protocol or version");
        std::array<std::uint8_t, kSaltBytes> salt;
        std::memcpy(salt.data(), p + 6, kSaltBytes);
        const std::uint8_t* serverKey = p + 6 + kSaltBytes + 32;
        std::optional<Key32> key = DerivePasswordKey(password_, salt);
        if (!key) return Fail("the password could not be hashed");
        passwordKey_ = *key;
        transcript_.assign(p + 6, p + n);
        Append(transcript_, nonce_.data(), 32);
        Append(transcript_, pk_.data(), 32);
        std::uint8_t rx[32], tx[32];
        if (crypto_kx_client_session_keys(rx, tx, pk_.data(), sk_.data(), serverKey) != 0)
            return Fail("unusable server key");
        sendKey_ = KeyedHash(passwordKey_, "kavelt client to server", transcript_, tx, 32);
        receiveKey_ = KeyedHash(passwordKey_, "kavelt server to client", transcript_, rx, 32);
        sodium_memzero(rx, 32);
        sodium_memzero(tx, 32);
        Key32 proof = KeyedHash(passwordKey_, "kavelt client proof", transcript_);
        HandshakeStep s;
        s.reply = {'C'};
        Append(s.reply, kMagic, 4);
        s.reply.push_back(kVersion);
        Append(s.reply, nonce_.data(), 32);
        Append(s.reply, pk_.data(), 32);
        Append(s.reply, proof.data(), 32);
        stage_ = 1;
        return s;
    }
    if (stage_ == 1) {
        if (n == 2 && p[0] == 'X') return Fail(RefusedText(static_cast<RefusedReason>(p[1])));
        if (n != 1 + 32 + kHeader || p[0] != 'S') return Fail("not a server proof");
        Key32 expected = KeyedHash(passwordKey_, "kavelt server proof", transcript_);
        if (crypto_verify_32(expected.data(), p + 1) != 0) return Fail("the server could not prove it holds the password");
        if (!channel_.StartReceiving(receiveKey_, Bytes(p + 33, p + n))) return Fail("unusable stream header");
        HandshakeStep s;
        s.reply = {'R'};
        Bytes header = channel_.StartSending(sendKey_);
        s.reply.insert(s.reply.end(), header.begin(), header.end());
        sodium_memzero(sendKey_.data(), sendKey_.size());
        sodium_memzero(receiveKey_.data(), receiveKey_.size());
        s.done = true;
        stage_ = 2;
        return s;
    }
    return Fail("unexpected handshake frame");
}

}  // namespace kv::net
