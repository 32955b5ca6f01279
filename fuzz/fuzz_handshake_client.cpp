// The client's receive steps of the handshake. Raw frames: whatever arrives, a failed step says
// why and answers with nothing, the only answer is a well-formed share that holds no password,
// nothing completes without a hello and a confirmation of the right sizes, and every frame after
// the last step is refused. Changed frames of a real server: the client completes exactly when
// the password is right and the hello and the server's tag are unchanged, and then the stream
// works both ways, except that a changed stream header lets nothing from the server open.
//
// The salt of every hello is put back to the server's: each new salt would cost the client an
// Argon2 hash, and a changed salt is a changed password, which the changed hellos already cover.
//
// Input: a byte of flags (1: the client holds the password, 2: raw frames), then raw frames as
// (length, bytes), or changes as (position, xor) pairs: positions below 70 change the hello,
// 70 to 158 the server's second frame; 255 cuts the second frame to the length in the second byte.
#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzRandom.h"
#include "platform/net/Handshake.h"

namespace {

using kv::fuzz::Check;
using namespace kv::net;

constexpr std::size_t kHelloBytes = 70, kSaltAt = 6, kConfirmBytes = 89, kConfirmHeader = 65;

const Salt& FixedSalt() {
    static const Salt salt = [] {
        Salt s{};
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(0xA0 + i);
        return s;
    }();
    return salt;
}

const Key32& ServerKey() {
    static const Key32 key = *DerivePasswordKey("fuzz password", FixedSalt());
    return key;
}

void KeepSalt(Bytes& frame) {
    if (frame.size() == kHelloBytes && frame[0] == 'H') std::copy(FixedSalt().begin(), FixedSalt().end(), frame.begin() + kSaltAt);
}

bool Contains(const Bytes& b, const std::string& text) {
    return std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end();
}

void CheckStep(const HandshakeStep& s, bool first) {
    Check(!(s.failed && s.done), "a step both failed and finished");
    if (s.failed) {
        Check(!s.error.empty(), "a failed step without a reason");
        Check(s.reply.empty(), "a failed step answers");
    }
    if (!s.reply.empty()) {
        Check(first && s.reply.size() == 126 && s.reply[0] == 'C', "an answer that is not a client share");
        Check(!Contains(s.reply, "fuzz password") && !Contains(s.reply, "another password"), "the password crossed");
    }
    Check(s.error.find("password") == std::string::npos || s.error == "wrong password" ||
              s.error == "the server could not prove it holds the password" ||
              s.error == "the password could not be hashed" || s.error == "the password could not be mapped",
          "a reason that may hold the password: " + s.error);
}

void CheckStream(SecureChannel& from, SecureChannel& to, bool opens, const char* what) {
    const Bytes m{'p', 'o', 'n', 'g'};
    const Bytes sealed = from.Seal(m.data(), m.size());
    const std::optional<Bytes> got = to.Open(sealed.data(), sealed.size());
    Check(got.has_value() == opens, what);
    if (got) Check(*got == m, "the stream changed a message");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kv::fuzz::UseReplayableRandomness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const Key32& key = ServerKey();
    static const bool cached = DerivePasswordKey("another password", FixedSalt()).has_value();
    (void)cached;
    kv::fuzz::RestartRandomness();
    const std::uint8_t flags = data[0];
    ++data;
    --size;
    const bool rightPassword = flags & 1;
    ClientHandshake client(rightPassword ? "fuzz password" : "another password");

    if (flags & 2) {
        int step = 0;
        bool over = false;
        for (std::size_t i = 0; i < size;) {
            const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
            Bytes frame(data + i + 1, data + i + 1 + n);
            i += 1 + n;
            KeepSalt(frame);
            const HandshakeStep s = client.Receive(frame.data(), frame.size());
            if (over) {
                Check(s.failed && s.error == "unexpected handshake frame", "a frame was taken after the last step");
                continue;
            }
            CheckStep(s, step == 0);
            if (step == 0) Check(s.failed || (frame.size() == kHelloBytes && frame[0] == 'H'), "went on without a hello");
            if (s.done) Check(step == 1 && frame.size() == kConfirmBytes && frame[0] == 'S', "finished without a confirmation");
            over = s.failed || s.done;
            ++step;
        }
        return 0;
    }

    ServerHandshake server(key, FixedSalt());
    const Bytes honestHello = server.Hello();
    Bytes hello = honestHello;
    std::vector<std::pair<std::uint8_t, std::uint8_t>> later;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        if (data[i] < kHelloBytes) hello[data[i]] ^= data[i + 1];
        else later.emplace_back(data[i], data[i + 1]);
    }
    KeepSalt(hello);
    const bool sameHello = hello == honestHello;
    const HandshakeStep first = client.Receive(hello.data(), hello.size());
    CheckStep(first, true);
    if (first.failed) {
        Check(!sameHello, "a real hello was refused: " + first.error);
        return 0;
    }
    const HandshakeStep reply = server.Receive(first.reply.data(), first.reply.size());
    Check(reply.done == (sameHello && rightPassword), reply.done ? "the server took a share made for a changed hello"
                                                                 : "the server refused a real client: " + reply.error);
    Bytes second = reply.reply;
    for (auto [at, with] : later) {
        if (at == 255) second.resize(std::min<std::size_t>(with, kConfirmBytes + 8));
        else if (at - kHelloBytes < second.size()) second[at - kHelloBytes] ^= with;
    }
    const bool sameTag = second.size() == kConfirmBytes && reply.done &&
                         std::equal(second.begin(), second.begin() + kConfirmHeader, reply.reply.begin());
    const HandshakeStep last = client.Receive(second.data(), second.size());
    CheckStep(last, false);
    Check(last.done == sameTag, last.done ? "finished with a changed confirmation or a refusal"
                                          : "the client refused a real server's confirmation: " + last.error);
    if (!reply.done && second == reply.reply && reply.wrongPassword)
        Check(last.error == "wrong password", "a wrong password was not reported as one");
    const HandshakeStep after = client.Receive(second.data(), second.size());
    Check(after.failed && after.error == "unexpected handshake frame", "a frame was taken after the last step");
    if (!last.done) return 0;
    CheckStream(client.Channel(), server.Channel(), true, "the stream to the server does not work");
    CheckStream(server.Channel(), client.Channel(), second == reply.reply,
                second == reply.reply ? "the stream to the client does not work" : "a changed stream header opened a frame");
    return 0;
}
