// The secure channel's open, against a model of the stream: a frame opens exactly when it is the
// next frame the peer sealed, whole and unchanged, with the message tag, and the stream has not
// failed before; once a frame fails, nothing opens again. The sending side is libsodium's own
// secretstream, so frames with other tags can be made too.
//
// Input: a sequence of steps, each a byte choosing what happens to the next frame (by b % 7) and
// a byte of size or position, then for raw frames that many bytes.
#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRandom.h"
#include "platform/net/Handshake.h"
#include "platform/net/SecureChannel.h"

namespace {

using kv::fuzz::Check;
using kv::net::Bytes;

enum Step { Deliver, Change, Raw, Drop, OtherTag, Replay, Cut, kSteps };

struct Sender {
    crypto_secretstream_xchacha20poly1305_state state;
    Bytes Seal(const Bytes& plain, unsigned char tag) {
        Bytes out(plain.size() + crypto_secretstream_xchacha20poly1305_ABYTES);
        crypto_secretstream_xchacha20poly1305_push(&state, out.data(), nullptr, plain.data(), plain.size(), nullptr, 0, tag);
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kv::fuzz::UseReplayableRandomness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = kv::net::NetCryptoReady();
    Check(ready, "libsodium did not start");
    kv::fuzz::RestartRandomness();
    kv::net::Key32 key;
    randombytes_buf(key.data(), key.size());
    Sender sender;
    Bytes header(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    crypto_secretstream_xchacha20poly1305_init_push(&sender.state, header.data(), key.data());
    kv::net::SecureChannel channel;
    Check(!channel.Open(header.data(), header.size()), "a channel that never started opened a frame");
    Check(channel.StartReceiving(key, header), "a good header was refused");

    bool failed = false;    // the model: has a frame failed before?
    bool skipped = false;   // has a sealed frame not reached the channel?
    Bytes last;             // the last frame delivered
    std::size_t counter = 0;
    for (std::size_t i = 0; i + 1 < size;) {
        const int step = data[i] % kSteps;
        const std::size_t arg = data[i + 1];
        i += 2;
        Bytes plain(arg % 40);
        for (std::size_t k = 0; k < plain.size(); ++k) plain[k] = static_cast<std::uint8_t>(counter + k);
        ++counter;
        Bytes frame;
        bool genuine = false;  // the next frame of the stream, whole and with the message tag
        switch (step) {
            case Deliver: frame = sender.Seal(plain, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE); genuine = true; break;
            case Change:
                frame = sender.Seal(plain, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
                frame[arg % frame.size()] ^= static_cast<std::uint8_t>(1 + (arg >> 5));
                skipped = true;  // the sealed frame itself never arrives
                break;
            case Raw: {
                const std::size_t n = std::min(arg, size - i);
                frame.assign(data + i, data + i + n);
                i += n;
                break;
            }
            case Drop:
                sender.Seal(plain, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
                skipped = true;
                continue;
            case OtherTag: {
                static const unsigned char tags[] = {crypto_secretstream_xchacha20poly1305_TAG_PUSH,
                                                     crypto_secretstream_xchacha20poly1305_TAG_REKEY,
                                                     crypto_secretstream_xchacha20poly1305_TAG_FINAL};
                frame = sender.Seal(plain, tags[arg % 3]);
                skipped = true;
                break;
            }
            case Replay:
                if (last.empty()) continue;
                frame = last;
                break;
            case Cut:
                frame = sender.Seal(plain, crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
                frame.resize(arg % frame.size());
                skipped = true;
                break;
        }
        const std::optional<Bytes> opened = channel.Open(frame.data(), frame.size());
        const bool shouldOpen = genuine && !failed && !skipped;
        Check(opened.has_value() == shouldOpen, shouldOpen ? "the next frame of the stream did not open"
                                                           : "a frame opened that was not the next one, whole");
        if (opened) Check(*opened == plain, "a frame opened to other bytes");
        failed |= !opened;
        if (!frame.empty()) last = frame;
    }
    return 0;
}
