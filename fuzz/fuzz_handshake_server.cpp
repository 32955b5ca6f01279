// The server's receive step of the handshake. Raw frames: whatever arrives, a failed step says
// why and answers with nothing or a refusal, nothing completes without a well-formed client share,
// a wrong password is only counted for one, and every frame after the step is refused. Changed
// frames of a real client: the handshake completes exactly when the password is right and the
// share and tag are unchanged, and then the stream works both ways, except that a changed stream
// header lets nothing from the client open.
//
// Input: a byte of flags (1: the client holds the password, 2: raw frames, 4: the server is full),
// then raw frames as (length, bytes), or changes to the client's frame as (position, xor) pairs;
// a position of 255 cuts the frame to the length in the second byte, 254 appends that byte.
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

constexpr std::size_t kShareBytes = 126, kShareHeader = 102;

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

bool WellFormedShare(const Bytes& f) {
    return f.size() == kShareBytes && f[0] == 'C' && f[1] == 'K' && f[2] == 'V' && f[3] == 'L' && f[4] == 'T';
}

void CheckFailure(const HandshakeStep& s) {
    Check(!s.done, "a step both failed and finished");
    Check(!s.error.empty(), "a failed step without a reason");
    Check(s.reply.empty() || (s.reply.size() == 2 && s.reply[0] == 'X' && s.reply[1] >= 1 && s.reply[1] <= 4),
          "a failed step answers with something other than a refusal");
    Check(s.error.find("fuzz password") == std::string::npos, "the password in a reason");
}

void CheckOver(ServerHandshake& server, const Bytes& frame) {
    const HandshakeStep again = server.Receive(frame.data(), frame.size());
    Check(again.failed && again.error == "unexpected handshake frame", "a frame was taken after the step");
}

void CheckStream(SecureChannel& from, SecureChannel& to, bool opens, const char* what) {
    const Bytes m{'p', 'i', 'n', 'g'};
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
    kv::fuzz::RestartRandomness();
    const std::uint8_t flags = data[0];
    ++data;
    --size;
    ServerHandshake server(key, FixedSalt());
    bool asked = false;
    server.admit = [&] {
        asked = true;
        return !(flags & 4);
    };
    const Bytes hello = server.Hello();
    Check(hello.size() == 70 && hello[0] == 'H', "the hello is not a hello");

    if (flags & 2) {
        bool over = false;
        for (std::size_t i = 0; i < size;) {
            const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
            const Bytes frame(data + i + 1, data + i + 1 + n);
            i += 1 + n;
            if (over) {
                CheckOver(server, frame);
                continue;
            }
            const HandshakeStep s = server.Receive(frame.data(), frame.size());
            over = true;
            Check(s.failed != s.done, "a step neither failed nor finished");
            if (s.failed) CheckFailure(s);
            if (s.wrongPassword) Check(WellFormedShare(frame), "a wrong password counted for a frame that is no share");
            if (s.done) Check(WellFormedShare(frame) && asked, "finished without a well-formed share and a place");
        }
        return 0;
    }

    const bool rightPassword = flags & 1;
    ClientHandshake client(rightPassword ? "fuzz password" : "another password");
    const HandshakeStep first = client.Receive(hello.data(), hello.size());
    Check(!first.failed && WellFormedShare(first.reply), "the client did not answer the hello: " + first.error);
    Bytes share = first.reply;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t at = data[i], with = data[i + 1];
        if (at == 255) share.resize(std::min<std::size_t>(with, kShareBytes + 8));
        else if (at == 254) share.push_back(with);
        else if (at < share.size()) share[at] ^= with;
    }
    const bool same = share == first.reply;
    const bool sameAuthenticated = share.size() == kShareBytes &&
                                   std::equal(share.begin(), share.begin() + kShareHeader, first.reply.begin());
    const HandshakeStep s = server.Receive(share.data(), share.size());
    CheckOver(server, share);
    const bool full = flags & 4;
    const bool shouldFinish = sameAuthenticated && rightPassword && !full;
    Check(s.done == shouldFinish, s.done ? "finished with a changed share or a wrong password"
                                         : "a real client with the password was refused: " + s.error);
    if (!s.done) {
        CheckFailure(s);
        if (sameAuthenticated && !rightPassword) Check(s.wrongPassword, "a wrong password was not counted");
        if (sameAuthenticated && rightPassword) Check(!s.wrongPassword, "the right password was counted as wrong");
        if (!WellFormedShare(share)) Check(!s.wrongPassword, "a wrong password counted for a frame that is no share");
        const HandshakeStep told = client.Receive(s.reply.data(), s.reply.size());
        Check(told.failed, "the client went on after a refusal");
        if (s.wrongPassword) Check(told.error == "wrong password", "the client was not told of a wrong password");
        return 0;
    }
    Check(asked, "finished without asking for a place");
    const HandshakeStep last = client.Receive(s.reply.data(), s.reply.size());
    Check(last.done, "the client refused a real server's confirmation: " + last.error);
    CheckStream(server.Channel(), client.Channel(), true, "the stream to the client does not work");
    CheckStream(client.Channel(), server.Channel(), same, same ? "the stream to the server does not work"
                                                                : "a changed stream header opened a frame");
    return 0;
}
