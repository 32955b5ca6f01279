// The handshake and the sealed stream, without sockets: both sides prove the password, the
// password never appears in what crosses, and a changed, replayed or reordered frame fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/net/Handshake.h"

using namespace kv::net;

namespace {

// Runs the two ends of the handshake against each other in memory, handing the bytes one side
// returns straight to the other. Exchange holds both ends, keeps a copy of the frames in wire so a
// test can search them for the password, and remembers the last step of each side. The channel
// tests start from a finished exchange, because sealing and opening need the state the handshake
// leaves behind. The salt is fixed, so the server's key depends only on the password given.
std::array<std::uint8_t, kSaltBytes> Salt() {
    std::array<std::uint8_t, kSaltBytes> s{};
    // Gives 1, 8, 15 and so on, wrapped to a byte.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return s;
}

struct Exchange {
    ServerHandshake server;
    ClientHandshake client;
    std::vector<Bytes> wire;  // everything that crossed, in order
    HandshakeStep serverLast, clientLast;

    // The server starts from a derived key, the client from the password itself; different
    // arguments play out a wrong guess.
    Exchange(const std::string& serverPassword, const std::string& clientPassword)
        : server(*DerivePasswordKey(serverPassword, Salt()), Salt()), client(clientPassword) {}

    // Plays the four frames; stops at the first failure.
    void Play(const std::function<void(Bytes&)>& changeServerProof = {}) {
        Bytes hello = server.Hello();
        wire.push_back(hello);
        clientLast = client.Receive(hello.data(), hello.size());
        if (clientLast.failed) return;
        wire.push_back(clientLast.reply);
        serverLast = server.Receive(clientLast.reply.data(), clientLast.reply.size());
        // Recorded before the failure check, so a refusal is searched for the password too.
        wire.push_back(serverLast.reply);
        if (serverLast.failed) {
            // A refusal also carries a reply. The client has to read it to learn the reason, such
            // as a wrong password or a full server.
            clientLast = client.Receive(serverLast.reply.data(), serverLast.reply.size());
            return;
        }
        // Changes a copy, so wire keeps the frame as the server made it.
        Bytes proof = serverLast.reply;
        if (changeServerProof) changeServerProof(proof);
        clientLast = client.Receive(proof.data(), proof.size());
        // On this path serverLast stays at the step that sent the proof, neither failed nor done.
        if (clientLast.failed) return;
        wire.push_back(clientLast.reply);
        // The server is done only after this last client frame, one step later than the client.
        serverLast = server.Receive(clientLast.reply.data(), clientLast.reply.size());
    }
};

// Looks for the exact bytes inside one frame at a time; text split over two frames would not be
// found.
bool Contains(const std::vector<Bytes>& wire, const std::string& text) {
    for (const Bytes& b : wire)
        if (std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end()) return true;
    return false;
}

}  // namespace

TEST(Handshake, TheRightPasswordOpensAStreamBothWays) {
    Exchange run("correct horse battery", "correct horse battery");
    run.Play();
    // Stops the test here on failure, since the channels are used only after both sides are done.
    ASSERT_TRUE(run.clientLast.done) << run.clientLast.error;
    ASSERT_TRUE(run.serverLast.done) << run.serverLast.error;
    EXPECT_FALSE(Contains(run.wire, "correct horse battery"));
    const std::string text = "a plain message";
    const Bytes hi(text.begin(), text.end());
    Bytes sealed = run.client.Channel().Seal(hi.data(), hi.size());
    EXPECT_FALSE(Contains({sealed}, text));
    std::optional<Bytes> opened = run.server.Channel().Open(sealed.data(), sealed.size());
    ASSERT_TRUE(opened);
    EXPECT_EQ(*opened, hi);
    Bytes back = run.server.Channel().Seal(hi.data(), hi.size());
    EXPECT_TRUE(run.client.Channel().Open(back.data(), back.size()));
}

TEST(Handshake, AWrongPasswordIsRefusedAndNeverCrosses) {
    Exchange run("server secret", "guess");
    run.Play();
    EXPECT_TRUE(run.serverLast.failed);
    EXPECT_TRUE(run.serverLast.wrongPassword);
    EXPECT_TRUE(run.clientLast.failed);
    EXPECT_EQ(run.clientLast.error, "wrong password");
    EXPECT_FALSE(Contains(run.wire, "guess"));
    EXPECT_FALSE(Contains(run.wire, "server secret"));
}

TEST(Handshake, TheClientRefusesAServerThatCannotProveThePassword) {
    Exchange run("pw", "pw");
    // Flipping a single bit is enough: the client has to reject the proof, although both passwords
    // match.
    run.Play([](Bytes& proof) { proof[5] ^= 1; });
    EXPECT_TRUE(run.clientLast.failed);
    EXPECT_EQ(run.clientLast.error, "the server could not prove it holds the password");
}

TEST(Handshake, AFullServerRefusesAfterThePasswordCheck) {
    Exchange run("pw", "pw");
    // Set before Play, as the hook is asked during the exchange. The password is right here, so
    // wrongPassword must stay false.
    run.server.admit = [] { return false; };
    run.Play();
    EXPECT_TRUE(run.serverLast.failed);
    EXPECT_FALSE(run.serverLast.wrongPassword);
    EXPECT_EQ(run.clientLast.error, "the server is full");
}

TEST(SecureChannel, ChangedReplayedAndReorderedFramesFail) {
    struct Case {
        const char* what;
        // Returns true if the channel accepted what it had to refuse.
        std::function<bool(Exchange&, const Bytes& a, const Bytes& b)> opens;
    } cases[] = {
        {"a changed byte", [](Exchange& r, const Bytes& a, const Bytes&) {
             Bytes t = a;
             t[t.size() / 2] ^= 0x40;
             return r.server.Channel().Open(t.data(), t.size()).has_value();
         }},
        {"a replayed frame", [](Exchange& r, const Bytes& a, const Bytes&) {
             // Returning true makes the check below fail, so a channel that opens nothing cannot
             // pass this case.
             if (!r.server.Channel().Open(a.data(), a.size())) return true;  // the first copy must open
             return r.server.Channel().Open(a.data(), a.size()).has_value();
         }},
        {"frames out of order", [](Exchange& r, const Bytes&, const Bytes& b) {
             return r.server.Channel().Open(b.data(), b.size()).has_value();
         }},
        {"a cut frame", [](Exchange& r, const Bytes& a, const Bytes&) {
             return r.server.Channel().Open(a.data(), a.size() - 1).has_value();
         }},
    };
    for (const Case& c : cases) {
        // A new exchange for each case, because a failed frame spoils the stream for good.
        Exchange run("pw", "pw");
        run.Play();
        ASSERT_TRUE(run.serverLast.done);
        const Bytes m1{1, 2, 3}, m2{4, 5, 6};
        Bytes a = run.client.Channel().Seal(m1.data(), m1.size());
        // Sealed second, so it can open only after a. In the replay case a has opened once and b
        // would be next in turn, so refusing it afterwards shows that the failure lasts.
        Bytes b = run.client.Channel().Seal(m2.data(), m2.size());
        EXPECT_FALSE(c.opens(run, a, b)) << c.what;
        // Once broken, the stream stays broken.
        EXPECT_FALSE(run.server.Channel().Open(b.data(), b.size())) << c.what;
    }
}
