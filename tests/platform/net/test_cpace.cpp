// The password exchange's steps against the published test vectors of the CFRG CPace draft for
// ristretto255 with SHA-512 (the initiator-responder case), and the abort on invalid points.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/CPace.h"
#include "platform/net/Handshake.h"

using namespace kv::net;
using namespace kv::net::cpace;

namespace {

Bytes Hex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

template <std::size_t N>
std::array<std::uint8_t, N> Fixed(std::string_view hex) {
    Bytes b = Hex(hex);
    EXPECT_EQ(b.size(), N);
    std::array<std::uint8_t, N> a{};
    std::copy_n(b.begin(), std::min(N, b.size()), a.begin());
    return a;
}

template <std::size_t N>
Bytes AsBytes(const std::array<std::uint8_t, N>& a) {
    return Bytes(a.begin(), a.end());
}

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// The draft's inputs.
const std::string kPrs = "Password";
const std::string kCi = Str(Hex("0b415f696e69746961746f720b425f726573706f6e646572"));
const std::string kSid = Str(Hex("7e4b4791d6a8ef019b936c79fb7f2c57"));
const Scalar kYa = Fixed<32>("da3d23700a9e5699258aef94dc060dfda5ebb61f02a5ea77fad53f4ff0976d08");
const Scalar kYb = Fixed<32>("d2316b454718c35362d83d69df6320f38578ed5984651435e2949762d900b80d");
const Point kYaShare = Fixed<32>("d6bac480f2c386c394efc7c47adb9925dcd2630b64f240c50f8d0eec482b9157");
const Point kYbShare = Fixed<32>("3ea7e0b19560d7c0b0f5734f63b955286dfa8232b5ebe63324e2d9e7433f7258");
const Point kK = Fixed<32>("80b69a8a76457ab6a4d7f887a4bf6b55a2f80ac19c333f917a05fc9887c8b40f");

}  // namespace

TEST(CPace, LengthPrefixesAndLvCatMatchTheDraft) {
    Bytes empty, four, len127, len128;
    AppendWithLength(empty, "");
    AppendWithLength(four, "1234");
    std::string r127, r128;
    for (int i = 0; i < 128; ++i) (i < 127 ? r127 : r128).push_back(static_cast<char>(i));
    r128 = r127 + r128;
    AppendWithLength(len127, r127);
    AppendWithLength(len128, r128);
    EXPECT_EQ(empty, Hex("00"));
    EXPECT_EQ(four, Hex("0431323334"));
    ASSERT_EQ(len127.size(), 128u);
    EXPECT_EQ(len127[0], 0x7f);
    EXPECT_EQ(len127[1], 0x00);
    ASSERT_EQ(len128.size(), 130u);
    EXPECT_EQ(len128[0], 0x80);
    EXPECT_EQ(len128[1], 0x01);
    EXPECT_EQ(len128[2], 0x00);
    EXPECT_EQ(LvCat({"1234", "5", "", "678"}), Hex("043132333401350003363738"));
    EXPECT_EQ(TranscriptIr(Point{}, "PartyA", Point{}, "PartyB").size(), 2 * (1 + 32 + 1 + 6));
}

TEST(CPace, TheGeneratorMatchesTheDraft) {
    ASSERT_TRUE(NetCryptoReady());
    const Bytes expected = Hex(
        "11435061636552697374726574746f3235350850617373776f726464"
        "00000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000000000000000000000000000"
        "00000000000000000000000000000000180b415f696e69746961746f"
        "720b425f726573706f6e646572107e4b4791d6a8ef019b936c79fb7f"
        "2c57");
    EXPECT_EQ(GeneratorString(kPrs, kCi, kSid), expected);
    std::optional<Point> g = CalculateGenerator(kPrs, kCi, kSid);
    ASSERT_TRUE(g);
    EXPECT_EQ(AsBytes(*g), Hex("222b6b195fe84b1652badb6f6a3ae3d24341e7306967f0b8115b40d5698c7e56"));
    // A long PRS fills the first block by itself: no padding.
    const std::string longPrs(200, 'p');
    EXPECT_EQ(GeneratorString(longPrs, "", "").size(), 18 + 2 + 200 + 1 + 1 + 1);
}

TEST(CPace, SharesSecretAndSessionKeyMatchTheDraft) {
    ASSERT_TRUE(NetCryptoReady());
    std::optional<Point> g = CalculateGenerator(kPrs, kCi, kSid);
    ASSERT_TRUE(g);
    std::optional<Point> ya = ScalarMultVfy(kYa, *g), yb = ScalarMultVfy(kYb, *g);
    ASSERT_TRUE(ya && yb);
    EXPECT_EQ(*ya, kYaShare);
    EXPECT_EQ(*yb, kYbShare);
    std::optional<Point> ka = ScalarMultVfy(kYa, kYbShare), kb = ScalarMultVfy(kYb, kYaShare);
    ASSERT_TRUE(ka && kb);
    EXPECT_EQ(*ka, kK);
    EXPECT_EQ(*kb, kK);
    const Bytes transcript = TranscriptIr(kYaShare, "ADa", kYbShare, "ADb");
    EXPECT_EQ(transcript, Hex("20d6bac480f2c386c394efc7c47adb9925dcd2630b64f240c50f8d0e"
                              "ec482b915703414461203ea7e0b19560d7c0b0f5734f63b955286dfa"
                              "8232b5ebe63324e2d9e7433f725803414462"));
    EXPECT_EQ(AsBytes(IntermediateSessionKey(kSid, kK, transcript)),
              Hex("b69effbf61b51d56401c0f65601abe428de8206feaaf0e32198896dc"
                  "ae7b35cd2b38950a39dfd5d4a79164614c2984f7daa460b588c1e80c"
                  "3fa2068af7900447"));
}

TEST(CPace, ScalarMultiplicationMatchesTheDraftAndRejectsInvalidPoints) {
    ASSERT_TRUE(NetCryptoReady());
    const Scalar s = Fixed<32>("7cd0e075fa7955ba52c02759a6c90dbbfc10e6d40aea8d283e407d88cf538a05");
    std::optional<Point> valid = ScalarMultVfy(s, Fixed<32>("2c3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c"));
    ASSERT_TRUE(valid);
    EXPECT_EQ(AsBytes(*valid), Hex("7c13645fe790a468f62c39beb7388e541d8405d1ade69d1778c5fe3e7f6b600e"));
    struct Case {
        const char* what;
        Point point;
    } invalid[] = {
        {"not an encoding of a group element", Fixed<32>("2b3c6b8c4f3800e7aef6864025b4ed79bd599117e427c41bd47d93d654b4a51c")},
        {"the identity", Point{}},
        {"all bits set", Fixed<32>("ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff")},
    };
    for (const Case& c : invalid) EXPECT_FALSE(ScalarMultVfy(s, c.point)) << c.what;
}

TEST(CPace, TagsConfirmOnlyTheSameSessionKeyAndMessage) {
    ASSERT_TRUE(NetCryptoReady());
    const Isk isk = IntermediateSessionKey(kSid, kK, TranscriptIr(kYaShare, "ADa", kYbShare, "ADb"));
    Isk other = isk;
    other[0] ^= 1;
    const Tag ta = ConfirmationTag(isk, kSid, kYaShare, "ADa");
    EXPECT_EQ(ta, ConfirmationTag(isk, kSid, kYaShare, "ADa"));
    EXPECT_NE(ta, ConfirmationTag(isk, kSid, kYbShare, "ADb"));  // each side tags its own message
    EXPECT_NE(ta, ConfirmationTag(other, kSid, kYaShare, "ADa"));
    EXPECT_NE(ta, ConfirmationTag(isk, kSid.substr(1), kYaShare, "ADa"));
}

TEST(CPace, FreshScalarsAreNonZeroAndDiffer) {
    ASSERT_TRUE(NetCryptoReady());
    const Scalar a = SampleScalar(), b = SampleScalar();
    EXPECT_NE(a, b);
    EXPECT_NE(a, Scalar{});
    EXPECT_LT(a[31], 0x20);  // below the group order's top byte
}
