// Index and the enumerations: text form, parsing, unit steps, equality and the vector constructor.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "core/Index.h"
#include "core/VoxelEnums.h"
#include "platform/Log.h"

namespace kv {
namespace {

// Compared in full with the logged text, so a change of wording, prefix or quotes in the message
// fails every bad-text case below.
const std::string kFormatError = "Kavelt: Index.FromString: Invalid format. String must be in \"x,y,z\" format.";

TEST(IndexText, IsDecimalCommaSeparatedWithoutSpaces) {
    EXPECT_EQ(Index(1, 2, 3).ToString(), "1,2,3");
    EXPECT_EQ(Index(-1, 0, -30).ToString(), "-1,0,-30");
    EXPECT_EQ(Index(0, 0, 0).ToString(), "0,0,0");
    EXPECT_EQ(Index(INT_MIN, INT_MAX, 7).ToString(), "-2147483648,2147483647,7");
}

TEST(IndexText, RoundTripsEveryValue) {
    // Covers one and several digits, both sides of the 16-bit edge and both ends of int. INT_MIN
    // matters most: its magnitude does not fit in an int, so a parser that reads the digits first
    // and negates afterwards would overflow.
    const std::vector<int> values = {0, 1, -1, 9, -10, 15, 16, -16, 999, 65535, 65536, -65536, 123456789,
                                     INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    LogCapture log;
    // 17 values for x, 17 for y and 3 for z give 867 round trips, all under one log capture.
    for (int x : values)
        for (int y : values)
            for (int z : {values.front(), values.back(), 42}) {
                const Index i(x, y, z);
                std::optional<Index> back = Index::FromString(i.ToString());
                // Must stop the test on failure, because the next check dereferences the optional.
                ASSERT_TRUE(back.has_value()) << i.ToString();
                EXPECT_EQ(*back, i) << i.ToString();
            }
    EXPECT_TRUE(log.Entries().empty());
}

TEST(IndexText, PiecesAfterTheThirdAreIgnored) {
    LogCapture log;
    // An empty optional never equals an Index, so these comparisons also prove that parsing
    // succeeded.
    EXPECT_EQ(Index::FromString("1,2,3,4"), Index(1, 2, 3));
    EXPECT_EQ(Index::FromString("-5,6,-7,8,9"), Index(-5, 6, -7));
    // The fourth piece is not even checked for being a number, while "1,2,x" further down fails
    // because its bad piece is the third.
    EXPECT_EQ(Index::FromString("1,2,3,junk"), Index(1, 2, 3));
    EXPECT_EQ(Index::FromString("1,2,3,"), Index(1, 2, 3));
    EXPECT_TRUE(log.Entries().empty());
}

class IndexFromBadText : public testing::TestWithParam<std::string> {};

TEST_P(IndexFromBadText, LogsTheFormatErrorAndGivesNone) {
    LogCapture log;
    EXPECT_FALSE(Index::FromString(GetParam()).has_value());
    // One message per text, however many pieces are bad: "a,b,c" has three and still logs once.
    // Stopping here also protects the Entries()[0] reads.
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Error);
    EXPECT_EQ(log.Entries()[0].text, kFormatError);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, IndexFromBadText,
    testing::Values("", "1", "1,2",  // fewer than three pieces
                    ",,", "1,,3", "1,2,",  // empty pieces
                    "a,b,c", "1,2,x", "x,2,3", "1.5,2,3", "1,2,3.0",
                    // only starts with a number: a whole piece must be a number
                    "12abc,0,0", "1,2,3abc", "1,2x,3", "0x1,2,3",
                    // past 32 bits
                    "2147483648,0,0", "0,-2147483649,0", "0,0,99999999999999999999"));

TEST(IndexSteps, GetAdjacentIndexMovesOneUnitInEachDirection) {
    // Three different coordinates of mixed sign, so a step along the wrong axis or with the wrong
    // sign cannot match by chance.
    const Index from(5, -3, 7);
    struct Case {
        Direction d;
        Index expected;
    };
    const Case cases[] = {{Direction::up, {5, -2, 7}},   {Direction::down, {5, -4, 7}},
                          {Direction::right, {6, -3, 7}}, {Direction::left, {4, -3, 7}},
                          {Direction::forward, {5, -3, 8}}, {Direction::back, {5, -3, 6}}};
    for (const Case& c : cases) EXPECT_EQ(from.GetAdjacentIndex(c.d), c.expected) << static_cast<int>(c.d);
    EXPECT_EQ(Index(0, 0, 0).GetAdjacentIndex(Direction::left), Index(-1, 0, 0));
    EXPECT_EQ(from, Index(5, -3, 7)) << "the index itself is unchanged";
}

TEST(IndexSteps, DirectionOutOfRangeGivesNoneWithoutAMessage) {
    LogCapture log;
    // 6 is the first value past back, which is 5, and -1 lies just below up, so both ends of the
    // range are checked.
    for (int bad : {6, 7, -1, 100})
        EXPECT_FALSE(Index(0, 0, 0).GetAdjacentIndex(static_cast<Direction>(bad)).has_value()) << bad;
    EXPECT_TRUE(log.Entries().empty());
}

TEST(IndexSteps, OppositeFlipsTheLowestBit) {
    EXPECT_EQ(Opposite(Direction::up), Direction::down);
    EXPECT_EQ(Opposite(Direction::down), Direction::up);
    EXPECT_EQ(Opposite(Direction::right), Direction::left);
    EXPECT_EQ(Opposite(Direction::left), Direction::right);
    EXPECT_EQ(Opposite(Direction::forward), Direction::back);
    EXPECT_EQ(Opposite(Direction::back), Direction::forward);
    // Ties Opposite to GetAdjacentIndex: for d = 2, right leads to (1,0,0) and its opposite, 3 or
    // left, must lead back to the origin.
    for (int d = 0; d < 6; ++d) {
        const Index there = *Index(0, 0, 0).GetAdjacentIndex(static_cast<Direction>(d));
        EXPECT_EQ(there.GetAdjacentIndex(Opposite(static_cast<Direction>(d))), Index(0, 0, 0)) << d;
    }
}

// The numbers are a contract: the loop above casts 0 to 5 to Direction, and flipping the lowest
// bit gives the opposite only while opposites stay paired as 0/1, 2/3 and 4/5.
TEST(IndexEnums, ValuesArePositionsInDeclarationOrder) {
    EXPECT_EQ(static_cast<int>(Direction::up), 0);
    EXPECT_EQ(static_cast<int>(Direction::down), 1);
    EXPECT_EQ(static_cast<int>(Direction::right), 2);
    EXPECT_EQ(static_cast<int>(Direction::left), 3);
    EXPECT_EQ(static_cast<int>(Direction::forward), 4);
    EXPECT_EQ(static_cast<int>(Direction::back), 5);
    EXPECT_EQ(static_cast<int>(Facing::up), 0);
    EXPECT_EQ(static_cast<int>(Facing::back), 5);
    EXPECT_EQ(static_cast<int>(Facing::left), static_cast<int>(Direction::left));
    EXPECT_EQ(static_cast<int>(Transparency::solid), 0);
    EXPECT_EQ(static_cast<int>(Transparency::semiTransparent), 1);
    EXPECT_EQ(static_cast<int>(Transparency::transparent), 2);
    EXPECT_EQ(static_cast<int>(ColliderType::cube), 0);
    EXPECT_EQ(static_cast<int>(ColliderType::mesh), 1);
    EXPECT_EQ(static_cast<int>(ColliderType::none), 2);
    // Here none is 0, whereas ColliderType::none is 2, so a zero value means "none" for one
    // enumeration and cube for the other.
    EXPECT_EQ(static_cast<int>(MeshRotation::none), 0);
    EXPECT_EQ(static_cast<int>(MeshRotation::back), 1);
    EXPECT_EQ(static_cast<int>(MeshRotation::left), 2);
    EXPECT_EQ(static_cast<int>(MeshRotation::right), 3);
}

TEST(IndexEquality, IsEqualAndCompareAreFalseForNone) {
    const Index a(1, -2, 3);
    EXPECT_TRUE(a.IsEqual(a));
    EXPECT_TRUE(a.IsEqual(Index(1, -2, 3)));
    EXPECT_FALSE(a.IsEqual(std::nullopt));
    // This and the next two cases each change a single coordinate, z, x and then y, so leaving any
    // one out of the comparison is caught.
    EXPECT_FALSE(a.IsEqual(Index(1, -2, 4)));
    EXPECT_FALSE(a.IsEqual(Index(0, -2, 3)));
    EXPECT_FALSE(a.IsEqual(Index(1, 2, 3)));
    EXPECT_TRUE(Index::Compare(a, Index(1, -2, 3)));
    EXPECT_FALSE(Index::Compare(a, std::nullopt));
    // The same three numbers with x and z swapped: position counts, not just the set of values.
    EXPECT_FALSE(Index::Compare(a, Index(3, -2, 1)));
}

TEST(IndexVector, ConstructorTruncatesTowardZero) {
    // Tells truncation from its alternatives: floor would turn -0.5 into -1, and rounding would
    // turn 15.99 into 16.
    EXPECT_EQ(Index(glm::vec3(-0.5f, 0.5f, 15.99f)), Index(0, 0, 15));
    EXPECT_EQ(Index(glm::vec3(2.7f, -2.7f, 0)), Index(2, -2, 0));
    EXPECT_EQ(Index(glm::vec3(-16, 16, -0.0f)), Index(-16, 16, 0));
    EXPECT_EQ(Index(glm::vec3(-15.999f, 1e6f, -1e6f)), Index(-15, 1000000, -1000000));
}

TEST(IndexVector, ToVector3GivesTheCoordinatesAsFloats) {
    // Exact float comparison works because small integers have exact float forms; beyond 16777216
    // in magnitude, not every int does.
    EXPECT_EQ(Index(3, -4, 16).ToVector3(), glm::vec3(3, -4, 16));
    EXPECT_EQ(Index(glm::vec3(7, 8, 9)).ToVector3(), glm::vec3(7, 8, 9));
}

}  // namespace
}  // namespace kv
