/*
 * Implements the key exchange as separate steps without shared state; libsodium must be
 * initialised before they run. A party calculates the generator, samples a scalar and multiplies
 * the two into its share. It then multiplies the same scalar with the peer's share to get K, and
 * hashes K with the transcript into the ISK, from which the confirmation tags are made. Both
 * parties must pass identical strings in the same order, or their keys differ.
 */
#include "platform/net/CPace.h"

#include <sodium.h>

#include <algorithm>
#include <string>

namespace kv::net::cpace {
namespace {

constexpr std::size_t kSha512Block = 128;

// Counts the length bytes AppendWithLength will write, seven bits in each: 127 needs one, 128
// needs two. The two functions must agree or the padding below comes out wrong.
std::size_t Leb128Size(std::size_t n) {
    std::size_t bytes = 1;
    while (n >= 128) {
        n >>= 7;
        ++bytes;
    }
    return bytes;
}

void Sha512(std::uint8_t* out, const Bytes& in) { crypto_hash_sha512(out, in.data(), in.size()); }

}  // namespace

void AppendWithLength(Bytes& out, const std::uint8_t* data, std::size_t size) {
    std::size_t n = size;
    // Low seven bits go first, and the high bit says that more follow: 300 becomes AC 02. The loop
    // runs at least once, so an empty part still writes a zero length.
    do {
        std::uint8_t b = n & 0x7F;
        n >>= 7;
        if (n) b |= 0x80;
        out.push_back(b);
    } while (n);
    out.insert(out.end(), data, data + size);
}

void AppendWithLength(Bytes& out, std::string_view text) {
    AppendWithLength(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// The length prefixes keep the boundaries between parts: "ab", "c" and "a", "bc" encode
// differently.
Bytes LvCat(std::initializer_list<std::string_view> parts) {
    Bytes out;
    for (std::string_view p : parts) AppendWithLength(out, p);
    return out;
}

Bytes GeneratorString(std::string_view prs, std::string_view ci, std::string_view sid) {
    // The final 1 is the padding's own length byte. A 32-byte PRS uses 33 + 18 + 1 = 52 bytes,
    // leaving 76 zeros to reach 128. A PRS too long for the block gets empty padding, which is
    // still encoded.
    const std::size_t used = Leb128Size(prs.size()) + prs.size() + Leb128Size(kDsi.size()) + kDsi.size() + 1;
    const std::string zpad(used < kSha512Block ? kSha512Block - used : 0, '\0');
    return LvCat({kDsi, prs, zpad, ci, sid});
}

std::optional<Point> CalculateGenerator(std::string_view prs, std::string_view ci, std::string_view sid) {
    Bytes text = GeneratorString(prs, ci, sid);
    std::uint8_t hash[crypto_hash_sha512_BYTES];
    static_assert(sizeof hash == crypto_core_ristretto255_HASHBYTES);
    Sha512(hash, text);
    sodium_memzero(text.data(), text.size());  // it holds the PRS
    Point g;
    const bool ok = crypto_core_ristretto255_from_hash(g.data(), hash) == 0;
    sodium_memzero(hash, sizeof hash);
    if (!ok) return std::nullopt;
    return g;
}

Scalar SampleScalar() {
    Scalar y;
    crypto_core_ristretto255_scalar_random(y.data());
    return y;
}

// Serves twice in a run: with the generator it gives the party's own share, with the peer's share
// it gives K.
std::optional<Point> ScalarMultVfy(const Scalar& y, const Point& x) {
    Point out;
    if (crypto_scalarmult_ristretto255(out.data(), y.data(), x.data()) != 0) return std::nullopt;
    return out;
}

// The initiator's share comes first on both sides, whichever party is calling.
Bytes TranscriptIr(const Point& ya, std::string_view adA, const Point& yb, std::string_view adB) {
    return LvCat({View(ya), adA, View(yb), adB});
}

Isk IntermediateSessionKey(std::string_view sid, const Point& k, const Bytes& transcript) {
    const std::string dsiIsk = std::string(kDsi) + "_ISK";
    Bytes in = LvCat({dsiIsk, sid, View(k)});
    // The transcript already carries its length prefixes, so it is appended as it is.
    in.insert(in.end(), transcript.begin(), transcript.end());
    Isk isk;
    Sha512(isk.data(), in);
    sodium_memzero(in.data(), in.size());  // it holds K
    return isk;
}

Tag ConfirmationTag(const Isk& isk, std::string_view sid, const Point& y, std::string_view ad) {
    // mac_key = SHA-512("CPaceMac" || sid || ISK), hashed in pieces so no copy of the ISK is made.
    constexpr std::string_view kMacLabel = "CPaceMac";
    std::uint8_t macKey[crypto_hash_sha512_BYTES];
    crypto_hash_sha512_state hash;
    crypto_hash_sha512_init(&hash);
    crypto_hash_sha512_update(&hash, reinterpret_cast<const std::uint8_t*>(kMacLabel.data()), kMacLabel.size());
    crypto_hash_sha512_update(&hash, reinterpret_cast<const std::uint8_t*>(sid.data()), sid.size());
    crypto_hash_sha512_update(&hash, isk.data(), isk.size());
    crypto_hash_sha512_final(&hash, macKey);
    sodium_memzero(&hash, sizeof hash);
    // The tag covers the share and data of the party that sends it, so the two directions get
    // different tags from one key.
    const Bytes message = LvCat({View(y), ad});
    crypto_auth_hmacsha512_state st;
    crypto_auth_hmacsha512_init(&st, macKey, sizeof macKey);
    crypto_auth_hmacsha512_update(&st, message.data(), message.size());
    Tag tag;
    crypto_auth_hmacsha512_final(&st, tag.data());
    sodium_memzero(macKey, sizeof macKey);
    sodium_memzero(&st, sizeof st);
    return tag;
}

}  // namespace kv::net::cpace
