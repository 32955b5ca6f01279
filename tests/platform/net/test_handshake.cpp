// The handshake and the sealed stream, without sockets: both sides prove the password, the
// password never appears in what crosses, a fake server gets one guess and no more, invalid points
// and frames of the wrong size end the handshake, and a changed, replayed or reordered frame fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/net/CPace.h"
#include "platform/net/Handshake.h"

using namespace kv::net;

namespace {

Salt TestSalt() {
    Salt s{};
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return s;
}

// Where the fields lie in the frames.
constexpr std::size_t kHelloSid = 22, kHelloShare = 38, kHelloBytes = 70;
constexpr std::size_t kShareAt = 6, kShareTag = 38, kShareBytes = 126, kConfirmBytes = 89;

using Change = std::function<void(Bytes&)>;

struct Exchange {
    ServerHandshake server;
    ClientHandshake client;
    std::vector<Bytes> wire;  // everything that crossed, in order
    HandshakeStep serverLast, clientLast;

    Exchange(const std::string& serverPassword, const std::string& clientPassword)
        : server(*DerivePasswordKey(serverPassword, TestSalt()), TestSalt()), client(clientPassword) {}

    // Plays the three frames (a change may be made to each on its way); stops at the first failure.
    void Play(const Change& changeHello = {}, const Change& changeShare = {}, const Change& changeConfirm = {}) {
        Bytes hello = server.Hello();
        if (changeHello) changeHello(hello);
        wire.push_back(hello);
        clientLast = client.Receive(hello.data(), hello.size());
        if (clientLast.failed) return;
        Bytes share = clientLast.reply;
        if (changeShare) changeShare(share);
        wire.push_back(share);
        serverLast = server.Receive(share.data(), share.size());
        Bytes confirm = serverLast.reply;
        if (!serverLast.failed && changeConfirm) changeConfirm(confirm);
        wire.push_back(confirm);
        clientLast = client.Receive(confirm.data(), confirm.size());
    }
};

// Looks for the exact bytes inside one frame at a time; text split over two frames would not be
// found.
bool Contains(const std::vector<Bytes>& wire, const std::string& text) {
    for (const Bytes& b : wire)
        if (std::search(b.begin(), b.end(), text.begin(), text.end()) != b.end()) return true;
    return false;
}

void Put(Bytes& frame, std::size_t at, const cpace::Point& p) { std::copy(p.begin(), p.end(), frame.begin() + at); }

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

cpace::Point NotAnElement() {
    cpace::Point p{};
    p.fill(0xFF);
    return p;
}

}  // namespace

TEST(Handshake, TheRightPasswordOpensAStreamBothWays) {
    Exchange run("correct horse battery", "correct horse battery");
    run.Play();
    ASSERT_TRUE(run.serverLast.done) << run.serverLast.error;
    ASSERT_TRUE(run.clientLast.done) << run.clientLast.error;
    EXPECT_TRUE(run.clientLast.reply.empty());  // three frames in all
    ASSERT_EQ(run.wire.size(), 3u);
    EXPECT_EQ(run.wire[0].size(), kHelloBytes);
    EXPECT_EQ(run.wire[1].size(), kShareBytes);
    EXPECT_EQ(run.wire[2].size(), kConfirmBytes);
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
    EXPECT_EQ(run.serverLast.reply, RefusedFrame(RefusedReason::WrongPassword));
    EXPECT_TRUE(run.clientLast.failed);
    EXPECT_EQ(run.clientLast.error, "wrong password");
    EXPECT_FALSE(Contains(run.wire, "guess"));
    EXPECT_FALSE(Contains(run.wire, "server secret"));
}

TEST(Handshake, TheClientRefusesAServerThatCannotProveThePassword) {
    Exchange run("pw", "pw");
    run.Play({}, {}, [](Bytes& confirm) { confirm[5] ^= 1; });
    ASSERT_TRUE(run.serverLast.done);
    EXPECT_TRUE(run.clientLast.failed);
    EXPECT_EQ(run.clientLast.error, "the server could not prove it holds the password");
    EXPECT_FALSE(run.client.Channel().Ready());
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

TEST(Handshake, AChangeToAnythingTheKeysDependOnFails) {
    struct Case {
        const char* what;
        Change hello, share;
        const char* serverError;  // nullptr: the client already gave up
        const char* clientError;
    } cases[] = {
        {"the session id", [](Bytes& h) { h[kHelloSid] ^= 1; }, {}, "wrong password", "wrong password"},
        {"the salt", [](Bytes& h) { h[6] ^= 1; }, {}, "wrong password", "wrong password"},
        {"the client's share", {}, [](Bytes& c) { c[kShareAt + 9] ^= 4; }, nullptr, nullptr},
        {"the client's tag", {}, [](Bytes& c) { c[kShareTag + 3] ^= 1; }, "wrong password", "wrong password"},
    };
    for (const Case& c : cases) {
        Exchange run("pw", "pw");
        run.Play(c.hello, c.share);
        EXPECT_TRUE(run.serverLast.failed) << c.what;
        EXPECT_FALSE(run.serverLast.done) << c.what;
        if (c.serverError) {
            EXPECT_EQ(run.serverLast.error, c.serverError) << c.what;
            EXPECT_EQ(run.clientLast.error, c.clientError) << c.what;
        } else {
            // A changed share is an invalid point or, if valid, the wrong one: either way refused.
            EXPECT_TRUE(run.serverLast.error == "unusable client share" || run.serverLast.wrongPassword) << c.what;
        }
    }
}

TEST(Handshake, InvalidPointsAbortOnBothSides) {
    struct Case {
        const char* what;
        cpace::Point point;
    } points[] = {{"the identity", cpace::Point{}}, {"no element at all", NotAnElement()}};
    for (const Case& c : points) {
        Exchange toClient("pw", "pw");
        toClient.Play([&](Bytes& h) { Put(h, kHelloShare, c.point); });
        EXPECT_TRUE(toClient.clientLast.failed) << c.what;
        EXPECT_EQ(toClient.clientLast.error, "unusable server share") << c.what;
        EXPECT_TRUE(toClient.clientLast.reply.empty()) << c.what;  // nothing, not even a tag, goes back

        Exchange toServer("pw", "pw");
        toServer.Play({}, [&](Bytes& s) { Put(s, kShareAt, c.point); });
        EXPECT_TRUE(toServer.serverLast.failed) << c.what;
        EXPECT_EQ(toServer.serverLast.error, "unusable client share") << c.what;
        EXPECT_FALSE(toServer.serverLast.wrongPassword) << c.what;
    }
}

TEST(Handshake, EveryReceiveStepTakesOnlyItsOwnFrame) {
    auto longer = [](Bytes& f) { f.push_back(0); };
    auto shorter = [](Bytes& f) { f.pop_back(); };
    auto kind = [](Bytes& f) { f[0] = 'Z'; };
    auto version = [](Bytes& f) { f[5] = 1; };
    auto magic = [](Bytes& f) { f[1] = 'k'; };
    auto tiny = [](Bytes& f) { f.resize(3); };
    struct Case {
        const char* what;
        Change change;
        const char* error;
    };
    const Case hello[] = {
        {"a longer hello", longer, "not a server hello"},
        {"a shorter hello", shorter, "not a server hello"},
        {"a cut hello", tiny, "not a server hello"},
        {"another kind", kind, "not a server hello"},
        {"another version", version, "the server speaks another protocol or version"},
        {"another magic", magic, "the server speaks another protocol or version"},
    };
    for (const Case& c : hello) {
        Exchange run("pw", "pw");
        run.Play(c.change);
        EXPECT_EQ(run.clientLast.error, c.error) << c.what;
        EXPECT_TRUE(run.clientLast.reply.empty()) << c.what;
    }
    const Case share[] = {
        {"a longer share", longer, "not a client hello"},
        {"a shorter share", shorter, "not a client hello"},
        {"a cut share", tiny, "not a client hello"},
        {"another kind", kind, "not a client hello"},
        {"another version", version, "another protocol or version"},
        {"another magic", magic, "another protocol or version"},
    };
    for (const Case& c : share) {
        Exchange run("pw", "pw");
        run.Play({}, c.change);
        EXPECT_EQ(run.serverLast.error, c.error) << c.what;
        EXPECT_FALSE(run.serverLast.wrongPassword) << c.what;
        const bool versionRefused = std::string(c.error) == "another protocol or version";
        EXPECT_EQ(run.serverLast.reply, versionRefused ? RefusedFrame(RefusedReason::Version) : Bytes{}) << c.what;
        if (versionRefused) {
            EXPECT_EQ(run.clientLast.error, "the server speaks another protocol version") << c.what;
        }
    }
    const Case confirm[] = {
        {"a longer confirmation", longer, "not a server confirmation"},
        {"a shorter confirmation", shorter, "not a server confirmation"},
        {"another kind", kind, "not a server confirmation"},
    };
    for (const Case& c : confirm) {
        Exchange run("pw", "pw");
        run.Play({}, {}, c.change);
        EXPECT_EQ(run.clientLast.error, c.error) << c.what;
        EXPECT_FALSE(run.client.Channel().Ready()) << c.what;
    }
}

TEST(Handshake, NothingIsTakenAfterTheLastStep) {
    Exchange run("pw", "pw");
    run.Play();
    ASSERT_TRUE(run.clientLast.done && run.serverLast.done);
    for (const Bytes& frame : run.wire) {
        EXPECT_EQ(run.server.Receive(frame.data(), frame.size()).error, "unexpected handshake frame");
        EXPECT_EQ(run.client.Receive(frame.data(), frame.size()).error, "unexpected handshake frame");
    }
    EXPECT_TRUE(run.server.Channel().Ready());
}

TEST(Handshake, ARecordedClientShareDoesNotOpenAnotherConnection) {
    Exchange first("pw", "pw");
    first.Play();
    ASSERT_TRUE(first.serverLast.done);
    ServerHandshake again(*DerivePasswordKey("pw", TestSalt()), TestSalt());
    again.Hello();
    HandshakeStep replayed = again.Receive(first.wire[1].data(), first.wire[1].size());
    EXPECT_TRUE(replayed.failed);
    EXPECT_FALSE(replayed.done);
    EXPECT_TRUE(replayed.wrongPassword);  // counted like any other failed attempt
}

// A fake server that does not know the password commits to one guess in its hello: the client's
// answer confirms or refutes that guess and no other, not even the true password.
TEST(Handshake, AFakeServerGetsOneGuessPerConnection) {
    using namespace kv::net::cpace;
    const std::string truePassword = "a long shared secret";
    for (const std::string& committed : {std::string("guess"), truePassword}) {
        const Key32 prs = *DerivePasswordKey(committed, TestSalt());
        // The hello as a server would send it, but with a scalar the attacker keeps.
        Bytes hello = ServerHandshake(prs, TestSalt()).Hello();
        const std::string sid(hello.begin() + kHelloSid, hello.begin() + kHelloShare);
        const std::string ci = Str(LvCat({"kavelt server", "kavelt client"}));
        const Scalar y = SampleScalar();
        const Point attackerShare = *ScalarMultVfy(y, *CalculateGenerator(View(prs), ci, sid));
        Put(hello, kHelloShare, attackerShare);

        ClientHandshake client(truePassword);
        HandshakeStep answer = client.Receive(hello.data(), hello.size());
        ASSERT_FALSE(answer.failed) << answer.error;
        Point clientShare;
        std::copy_n(answer.reply.begin() + kShareAt, 32, clientShare.begin());
        const Bytes adServer(hello.begin() + 1, hello.begin() + kHelloSid), adClient(answer.reply.begin() + 1, answer.reply.begin() + kShareAt);
        const std::optional<Point> k = ScalarMultVfy(y, clientShare);  // all the attacker can compute
        ASSERT_TRUE(k);
        const Isk isk = IntermediateSessionKey(sid, *k, TranscriptIr(attackerShare, Str(adServer), clientShare, Str(adClient)));
        const Tag tag = ConfirmationTag(isk, sid, clientShare, Str(adClient));
        const bool matches = std::equal(tag.begin(), tag.end(), answer.reply.begin() + kShareTag);
        // The tag confirms the committed guess exactly when it is the password; testing another
        // guess would take the discrete logarithm between two generators.
        EXPECT_EQ(matches, committed == truePassword) << committed;
    }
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

TEST(SecureChannel, AFrameShorterThanItsTagBreaksTheStreamToo) {
    Exchange run("pw", "pw");
    run.Play();
    ASSERT_TRUE(run.serverLast.done);
    const Bytes m{1, 2, 3};
    Bytes a = run.client.Channel().Seal(m.data(), m.size());
    ASSERT_GT(a.size(), SealOverhead());
    EXPECT_FALSE(run.server.Channel().Open(a.data(), SealOverhead() - 1));
    EXPECT_FALSE(run.server.Channel().Open(a.data(), a.size()));
    EXPECT_FALSE(run.server.Channel().Ready());
}
