// The message table: a call goes out and comes back with its arguments; anything malformed is
// refused with a reason and never reaches a handler.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/net/MessageTable.h"

using namespace kv::net;

namespace {

// Encodes calls to bytes and decodes them again against one small table, then damages the bytes to
// see which check answers. Block takes one argument of each type and goes to the server; Echo goes
// the other way, which lets the tests try both wrong directions. Decoding returns the message and
// leaves running the handler to the caller, so the counter behind calls has to stay at zero
// throughout.
MessageTable Table(int* calls) {
    MessageTable t;
    // The handler keeps the raw pointer, so the counter must outlive the table. The 64 is the byte
    // limit that the oversize tests run into.
    t.Add({"Block", {NetType::Int, NetType::Float, NetType::String, NetType::Bytes}, 64, Route::ToServer,
           [calls](PlayerId, const NetArgs&) { ++*calls; }});
    t.Add({"Echo", {NetType::Int}, 16, Route::ToClient, {}});
    return t;
}

}  // namespace

TEST(MessageTable, ARoundTripKeepsEveryArgument) {
    int calls = 0;
    MessageTable t = Table(&calls);
    // 2.5 is exact in binary, so it can be compared with ==. The 0 inside the bytes would cut the
    // value short if it were ended by a terminator instead of a length.
    std::optional<Bytes> m = t.Encode("Block", {std::int32_t{-7}, 2.5f, std::string("hé"), Bytes{0, 255, 3}});
    ASSERT_TRUE(m);
    // The last argument says which side is reading: true decodes as the server does, false as the
    // client.
    DecodeResult r = t.Decode(m->data(), m->size(), true);
    ASSERT_TRUE(r.message) << r.error;
    EXPECT_EQ(r.message->entry->name, "Block");
    EXPECT_EQ(IntArg(r.message->args, 0), -7);
    EXPECT_EQ(FloatArg(r.message->args, 1), 2.5f);
    EXPECT_EQ(StringArg(r.message->args, 2), "hé");
    EXPECT_EQ(BytesArg(r.message->args, 3), (Bytes{0, 255, 3}));
    EXPECT_EQ(calls, 0);  // decoding never runs the handler
}

TEST(MessageTable, EncodeRefusesArgumentsThatDoNotFit) {
    int calls = 0;
    MessageTable t = Table(&calls);
    std::string err;
    EXPECT_FALSE(t.Encode("Nope", {}, &err));
    EXPECT_NE(err.find("no such message"), std::string::npos);
    EXPECT_FALSE(t.Encode("Echo", {1.0f}, &err));
    EXPECT_NE(err.find("is not int"), std::string::npos);
    // 64 characters alone use up the limit of 64, before the name, the types and the lengths are
    // counted.
    EXPECT_FALSE(t.Encode("Block", {std::int32_t{1}, 1.0f, std::string(64, 'x'), Bytes{}}, &err));
    EXPECT_NE(err.find("over its limit"), std::string::npos);
}

TEST(MessageTable, MalformedMessagesAreRefusedWithAReason) {
    int calls = 0;
    MessageTable t = Table(&calls);
    Bytes good = *t.Encode("Block", {std::int32_t{1}, 1.0f, std::string("ab"), Bytes{9}});
    // Works on a copy, so each case carries its own damage and nothing from the others.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    // Offsets in "Block": [0] name length 5, [1..5] name, [6] count, [7] type of arg 1, [8..11] int,
    // [12] type of arg 2, [13..16] float, [17] type of arg 3, [18..21] length, [22..23] "ab", ...
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each case has one reason to be refused. {200, 'a'} promises a 200-byte name and brings one
    // byte; ten bytes end inside the int at [8..11]. The message stretched to 80 bytes also has
    // spare zeros at its end, yet must be reported as over the limit, so size is checked before
    // leftovers.
    struct Case {
        const char* what;
        Bytes bytes;
        bool byServer;
        const char* reason;
    } cases[] = {
        {"unknown name", with([](Bytes& b) { b[1] = 'X'; }), true, "unknown message"},
        {"too short", Bytes{5}, true, "too short"},
        {"name past the end", Bytes{200, 'a'}, true, "does not fit"},
        {"fewer arguments", with([](Bytes& b) { b[6] = 3; }), true, "has 3 arguments instead of 4"},
        {"wrong type", with([](Bytes& b) { b[7] = static_cast<std::uint8_t>(NetType::Float); }), true, "is not int"},
        {"string past the end", with([](Bytes& b) { b[18] = 200; }), true, "longer than the frame"},
        {"bytes left over", with([](Bytes& b) { b.push_back(0); }), true, "left over"},
        {"cut short", Bytes(good.begin(), good.begin() + 10), true, "cut short"},
        {"not a finite float", with([&](Bytes& b) { std::memcpy(&b[13], &nan, 4); }), true, "not a finite number"},
        {"over its limit", with([](Bytes& b) { b.resize(80, 0); }), true, "over its limit of 64"},
        {"client-only message at the client", good, false, "not accepted from the server"},
        {"server-only message at the server", *t.Encode("Echo", {std::int32_t{1}}), true, "not accepted from a client"},
    };
    for (const Case& c : cases) {
        DecodeResult r = t.Decode(c.bytes.data(), c.bytes.size(), c.byServer);
        EXPECT_FALSE(r.message) << c.what;
        // Looks for a part of the text only, so the wording around the reason is free to change.
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
    }
    EXPECT_EQ(calls, 0);
}

TEST(MessageTable, LargestMessageFollowsTheEntries) {
    MessageTable t;
    t.Add({"A", {}, 10, Route::Both, {}});
    t.Add({"B", {}, 300, Route::Both, {}});
    EXPECT_EQ(t.LargestMessage(), 300u);
    // The maximum has to fall from 300 to 20, so it must follow the current entries and cannot be
    // a highest value ever seen.
    t.Add({"B", {}, 20, Route::Both, {}});  // replaced
    EXPECT_EQ(t.LargestMessage(), 20u);
    EXPECT_EQ(t.Entries().size(), 2u);
}
