#pragma once
// For the network fuzz targets: libsodium draws its randomness from a ChaCha20 stream under a
// fixed key that starts over for every input, so an input replays the same run (salts, session
// ids, scalars, stream headers) and a crash found is a crash reproduced.
#include <sodium.h>

#include <cstdint>
#include <cstring>

namespace kv::fuzz {
namespace detail {

inline std::uint64_t& Draws() {
    static std::uint64_t n = 0;
    return n;
}

inline void Fill(void* out, std::size_t size) {
    static const unsigned char key[crypto_stream_chacha20_KEYBYTES] = {'k', 'a', 'v', 'e', 'l', 't', '-', 'f', 'u', 'z', 'z'};
    unsigned char nonce[crypto_stream_chacha20_NONCEBYTES] = {};
    const std::uint64_t n = Draws()++;
    std::memcpy(nonce, &n, sizeof n);
    crypto_stream_chacha20(static_cast<unsigned char*>(out), size, nonce, key);
}

inline std::uint32_t Word() {
    std::uint32_t v;
    Fill(&v, sizeof v);
    return v;
}

inline const char* Name() { return "kavelt fuzz stream"; }

}  // namespace detail

// Before anything starts libsodium (LLVMFuzzerInitialize).
inline void UseReplayableRandomness() {
    static randombytes_implementation impl = {detail::Name, detail::Word, nullptr, nullptr, detail::Fill, nullptr};
    randombytes_set_implementation(&impl);
}

// At the start of every input.
inline void RestartRandomness() { detail::Draws() = 0; }

}  // namespace kv::fuzz
