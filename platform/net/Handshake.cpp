/*
 * Runs both ends of the password handshake, one object per connection and side. The server's Hello
 * carries its salt, session id and share; the client answers with its own share, a tag and a
 * stream header. The server checks that tag before it opens its channel and sends its own tag and
 * header, which the client checks in turn. Both ends call Derive on the same hello and client
 * share bytes, so equal passwords lead to equal tags and stream keys. The stage only moves
 * forward, and a frame that arrives out of turn fails.
 */
#include "platform/net/Handshake.h"

#include <sodium.h>

#include <cstring>
#include <map>
#include <mutex>

namespace kv::net {
namespace {

using cpace::Point;
using cpace::Tag;
using cpace::View;

constexpr std::uint8_t kVersion = 2;
constexpr char kMagic[4] = {'K', 'V', 'L', 'T'};
constexpr std::size_t kHeader = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr std::size_t kPoint = cpace::kPointBytes;
constexpr std::size_t kTag = cpace::kTagBytes;

// Offsets in the frames; the associated data of each side is its frame from the magic up to
// (not including) the session id or the share.
constexpr std::size_t kHelloSalt = 6, kHelloSid = kHelloSalt + kSaltBytes, kHelloShare = kHelloSid + kSessionIdBytes;
// The first 6 bytes are kind, magic and version. The salt then starts at 6, the session id at 22
// and the share at 38, for 70 bytes in total.
constexpr std::size_t kHelloBytes = kHelloShare + kPoint;
constexpr std::size_t kShareAt = 6, kShareTag = kShareAt + kPoint, kShareHeader = kShareTag + kTag;
// The share starts at 6, the tag at 38 and the stream header at 102, which makes 126 bytes, just
// under the limit of 128.
constexpr std::size_t kShareBytes = kShareHeader + kHeader;
constexpr std::size_t kConfirmBytes = 1 + kTag + kHeader;
static_assert(kHelloBytes <= kLargestHandshakeFrame && kShareBytes <= kLargestHandshakeFrame &&
              kConfirmBytes <= kLargestHandshakeFrame);

// The roles, initiator first: binds a run to this game and to who is the server.
const Bytes& ChannelId() {
    // Static because Ci returns a view into these bytes. Both ends must use the same labels in the
    // same order, or their generators differ.
    static const Bytes ci = cpace::LvCat({"kavelt server", "kavelt client"});
    return ci;
}
std::string_view Ci() { return View(ChannelId().data(), ChannelId().size()); }

void Append(Bytes& out, const void* p, std::size_t n) {
    auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + n);
}

// Reads five bytes starting after the kind byte, so callers must check the frame length first.
bool MagicAndVersion(const std::uint8_t* p) { return std::memcmp(p, kMagic, 4) == 0 && p[4] == kVersion; }

HandshakeStep Fail(std::string why, Bytes reply = {}) {
    HandshakeStep s;
    s.failed = true;
    s.error = std::move(why);
    s.reply = std::move(reply);
    return s;
}

struct StreamKeys {
    Key32 toClient{}, toServer{};
    ~StreamKeys() {
        sodium_memzero(toClient.data(), toClient.size());
        sodium_memzero(toServer.data(), toServer.size());
    }
};

// BLAKE2b-256 keyed by the session key, over a direction label, the server's hello and the
// client's frame up to its share.
Key32 StreamKey(const cpace::Isk& isk, std::string_view label, const std::uint8_t* hello, const std::uint8_t* share) {
    crypto_generichash_state st;
    // The 32 fixes the output length at the start and must match the size passed to the final
    // call.
    crypto_generichash_init(&st, isk.data(), isk.size(), 32);
    crypto_generichash_update(&st, reinterpret_cast<const unsigned char*>(label.data()), label.size());
    crypto_generichash_update(&st, hello, kHelloBytes);
    // Stops before the client's tag, which is itself made from the session key. The client's frame
    // ends exactly here when it calls Derive.
    crypto_generichash_update(&st, share, kShareTag);
    Key32 out;
    crypto_generichash_final(&st, out.data(), out.size());
    return out;
}

struct Session {
    cpace::Isk isk{};
    Tag serverTag{}, clientTag{};
    StreamKeys keys;
    ~Session() { sodium_memzero(isk.data(), isk.size()); }
};

// Everything both sides derive once both shares are known; none when K is the identity.
std::optional<Session> Derive(const cpace::Scalar& y, const Point& peer, const std::uint8_t* hello,
                              const std::uint8_t* share) {
    // Each side passes its own scalar and the other's share, and both arrive at the same K.
    std::optional<Point> k = cpace::ScalarMultVfy(y, peer);
    if (!k) return std::nullopt;
    const std::string_view sid = View(hello + kHelloSid, kSessionIdBytes);
    Point serverShare, clientShare;
    std::memcpy(serverShare.data(), hello + kHelloShare, kPoint);
    std::memcpy(clientShare.data(), share + kShareAt, kPoint);
    // Leaves out the kind byte: the server's data is 21 bytes of magic, version and salt, the
    // client's is 5 bytes of magic and version.
    const std::string_view adServer = View(hello + 1, kHelloSid - 1), adClient = View(share + 1, kShareAt - 1);
    // Constructed inside the optional, so no filled-in temporary has to be copied into it.
    std::optional<Session> s(std::in_place);
    s->isk = cpace::IntermediateSessionKey(sid, *k, cpace::TranscriptIr(serverShare, adServer, clientShare, adClient));
    sodium_memzero(k->data(), k->size());
    s->serverTag = cpace::ConfirmationTag(s->isk, sid, serverShare, adServer);
    s->clientTag = cpace::ConfirmationTag(s->isk, sid, clientShare, adClient);
    // Only the label differs between the two calls, and it gives each direction its own key.
    // Swapping the labels on one end would leave neither side able to read the other.
    s->keys.toClient = StreamKey(s->isk, "kavelt server to client", hello, share);
    s->keys.toServer = StreamKey(s->isk, "kavelt client to server", hello, share);
    return s;
}

std::optional<HandshakeStep> Refusal(const std::uint8_t* p, std::size_t n) {
    // A refusal is exactly two bytes, the kind and the reason.
    if (n == 2 && p[0] == 'X') return Fail(RefusedText(static_cast<RefusedReason>(p[1])));
    return std::nullopt;
}

}  // namespace

std::string RefusedText(RefusedReason reason) {
    switch (reason) {
        case RefusedReason::WrongPassword: return "wrong password";
        case RefusedReason::Full: return "the server is full";
        case RefusedReason::TooManyAttempts: return "too many failed attempts from this address; try again later";
        case RefusedReason::Version: return "the server speaks another protocol version";
    }
    // The reason can come straight from a received byte, so values outside the enum end up here.
    return "refused";
}

Bytes RefusedFrame(RefusedReason reason) { return {'X', static_cast<std::uint8_t>(reason)}; }

bool NetCryptoReady() {
    // sodium_init returns 1 when it had already run, so only a negative result counts as failure.
    // The static keeps that answer for later calls.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

std::optional<Key32> DerivePasswordKey(std::string_view password, const Salt& salt) {
    static_assert(kSaltBytes == crypto_pwhash_SALTBYTES);
    if (!NetCryptoReady()) return std::nullopt;
    static std::mutex mutex;
    // Keyed by a hash of the password, so the cache holds no copy of it.
    static std::map<std::pair<Key32, Salt>, Key32> cache;
    // Held during the slow hash as well, so connections that start together with one password and
    // salt wait for the first result and then find it in the cache.
    std::lock_guard lock(mutex);
    Key32 digest;
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(password.data()),
                       password.size(), nullptr, 0);
    auto key = std::make_pair(digest, salt);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    Key32 out;
    // The cost limits are part of the result. Server and client must use the same ones, or the
    // right password is refused as wrong.
    if (crypto_pwhash(out.data(), out.size(), password.data(), password.size(), salt.data(),
                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                      crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    // Reached only on success, so a failed hash is tried again by the next call.
    cache.emplace(std::move(key), out);
    return out;
}

// ---- server ---------------------------------------------------------------------------------

ServerHandshake::ServerHandshake(const Key32& passwordKey, const Salt& salt) : passwordKey_(passwordKey), salt_(salt) {
    // libsodium has to be initialised before Hello draws random bytes.
    NetCryptoReady();
}

ServerHandshake::~ServerHandshake() {
    sodium_memzero(passwordKey_.data(), passwordKey_.size());
    sodium_memzero(y_.data(), y_.size());
}

Bytes ServerHandshake::Hello() {
    // A second call returns the same frame. A new session id or scalar would no longer match what
    // the client was sent.
    if (stage_ != 0) return hello_;
    randombytes_buf(sid_.data(), sid_.size());
    y_ = cpace::SampleScalar();
    // The new session id enters the generator, so each connection gets a different one even with
    // the same password.
    std::optional<Point> g = cpace::CalculateGenerator(View(passwordKey_), Ci(), View(sid_));
    std::optional<Point> share = g ? cpace::ScalarMultVfy(y_, *g) : std::nullopt;
    if (!share) {  // cannot happen with a sound library; the next step refuses the client
        stage_ = 3;
        return hello_;
    }
    share_ = *share;
    // Kept as a member because Derive later hashes exactly the bytes that were sent.
    hello_ = {'H'};
    Append(hello_, kMagic, 4);
    hello_.push_back(kVersion);
    Append(hello_, salt_.data(), salt_.size());
    Append(hello_, sid_.data(), sid_.size());
    Append(hello_, share_.data(), share_.size());
    stage_ = 1;
    return hello_;
}

HandshakeStep ServerHandshake::Receive(const std::uint8_t* p, std::size_t n) {
    // Stages: 0 before the hello, 1 waiting for the client's share, 2 done, 3 failed.
    if (stage_ != 1) return Fail("unexpected handshake frame");
    stage_ = 3;  // whatever happens, this was the one frame the handshake takes
    // At least 6 bytes are needed before the magic and version can be read.
    if (n < kShareAt || p[0] != 'C') return Fail("not a client hello");
    if (!MagicAndVersion(p + 1)) return Fail("another protocol or version", RefusedFrame(RefusedReason::Version));
    // The exact length is checked after the version, so a client whose version uses another frame
    // size still gets the Version refusal.
    if (n != kShareBytes) return Fail("not a client hello");
    Point clientShare;
    std::memcpy(clientShare.data(), p + kShareAt, kPoint);
    std::optional<Session> s = Derive(y_, clientShare, hello_.data(), p);
    // The scalar serves one exchange and is wiped whether or not Derive succeeded.
    sodium_memzero(y_.data(), y_.size());
    if (!s) return Fail("unusable client share");
    // A different password gives a different generator, hence another K and another tag. The
    // comparison takes the same time wherever the bytes differ.
    if (crypto_verify_64(s->clientTag.data(), p + kShareTag) != 0) {
        HandshakeStep step = Fail("wrong password", RefusedFrame(RefusedReason::WrongPassword));
        step.wrongPassword = true;
        return step;
    }
    // Asked only after the tag matched, so a client without the password does not learn that the
    // server is full. With no callback set, nobody is refused here. A yes is not final, because
    // the stream header can still fail below.
    if (admit && !admit()) return Fail("the server is full", RefusedFrame(RefusedReason::Full));
    if (!channel_.StartReceiving(s->keys.toServer, Bytes(p + kShareHeader, p + n))) return Fail("unusable stream header");
    HandshakeStep step;
    step.reply = {'S'};
    Append(step.reply, s->serverTag.data(), kTag);
    Bytes header = channel_.StartSending(s->keys.toClient);
    step.reply.insert(step.reply.end(), header.begin(), header.end());
    step.done = true;
    // The only way out of the failed stage set at the top, reached after both directions of the
    // channel have started.
    stage_ = 2;
    return step;
}

// ---- client ---------------------------------------------------------------------------------

ClientHandshake::ClientHandshake(std::string password) : password_(std::move(password)) { NetCryptoReady(); }

ClientHandshake::~ClientHandshake() {
    sodium_memzero(password_.data(), password_.size());
    sodium_memzero(receiveKey_.data(), receiveKey_.size());
}

HandshakeStep ClientHandshake::Receive(const std::uint8_t* p, std::size_t n) {
    // Stages: 0 waiting for the hello, 1 for the confirmation, 2 over (done or failed).
    if (stage_ == 0) {
        stage_ = 2;  // a failed step is final
        if (auto refused = Refusal(p, n)) return *refused;
        // Same order of checks as on the server: enough bytes for the version, then the version,
        // then the exact length.
        if (n < kHelloSalt || p[0] != 'H') return Fail("not a server hello");
        if (!MagicAndVersion(p + 1)) return Fail("the server speaks another protocol or version");
        if (n != kHelloBytes) return Fail("not a server hello");
        Salt salt;
        std::memcpy(salt.data(), p + kHelloSalt, kSaltBytes);
        // The salt arrives in the hello, so the password cannot be hashed earlier. This step is
        // slow unless the salt was seen before.
        std::optional<Key32> prs = DerivePasswordKey(password_, salt);
        if (!prs) return Fail("the password could not be hashed");
        std::optional<Point> g = cpace::CalculateGenerator(View(*prs), Ci(), View(p + kHelloSid, kSessionIdBytes));
        sodium_memzero(prs->data(), prs->size());
        cpace::Scalar y = cpace::SampleScalar();
        std::optional<Point> share = g ? cpace::ScalarMultVfy(y, *g) : std::nullopt;
        if (!share) {
            sodium_memzero(y.data(), y.size());
            return Fail("the password could not be mapped");
        }
        // The reply is built in two parts. Derive needs kind, magic, version and share in place,
        // 38 bytes, and the tag and stream header are appended once it has produced the keys.
        HandshakeStep step;
        step.reply = {'C'};
        Append(step.reply, kMagic, 4);
        step.reply.push_back(kVersion);
        Append(step.reply, share->data(), kPoint);
        Point serverShare;
        std::memcpy(serverShare.data(), p + kHelloShare, kPoint);
        std::optional<Session> s = Derive(y, serverShare, p, step.reply.data());
        sodium_memzero(y.data(), y.size());
        if (!s) return Fail("unusable server share");
        Append(step.reply, s->clientTag.data(), kTag);
        Bytes header = channel_.StartSending(s->keys.toServer);
        step.reply.insert(step.reply.end(), header.begin(), header.end());
        // The session is wiped when this block ends, so the two values needed for the confirmation
        // are copied out first.
        expectedServerTag_ = s->serverTag;
        receiveKey_ = s->keys.toClient;
        stage_ = 1;
        return step;
    }
    if (stage_ == 1) {
        stage_ = 2;
        // A wrong password or a full server shows up here, as a refusal in place of the
        // confirmation.
        if (auto refused = Refusal(p, n)) return *refused;
        if (n != kConfirmBytes || p[0] != 'S') return Fail("not a server confirmation");
        const bool proved = crypto_verify_64(expectedServerTag_.data(), p + 1) == 0;
        // The receiving stream starts only if the server's tag matched. The key is wiped next in
        // either case, before the failures are told apart.
        const bool ok = proved && channel_.StartReceiving(receiveKey_, Bytes(p + 1 + kTag, p + n));
        sodium_memzero(receiveKey_.data(), receiveKey_.size());
        if (!proved) return Fail("the server could not prove it holds the password");
        if (!ok) return Fail("unusable stream header");
        HandshakeStep step;
        step.done = true;
        return step;
    }
    // Reached once the handshake is over, whether it succeeded or failed.
    return Fail("unexpected handshake frame");
}

}  // namespace kv::net
