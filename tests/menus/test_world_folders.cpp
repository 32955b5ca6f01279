// World names, the worlds folder, fresh names, last-played texts and deleting a world.
#include <ctime>

#include "platform/Log.h"
#include "platform/Utf8.h"
#include "tests/menus/MenuFixture.h"

namespace kv::menutest {
namespace {

using WorldFoldersTest = MenuFixture;

// Checks the rules that turn a world name into a folder: which names are accepted, where the
// folder lies, how new names are drawn, how the last play is told, and what a deletion removes.
// The tests use real folders in a temporary directory, with preferences beside them, because a
// world consists of both a folder and keys that start with its name. Several tests rest on the
// fixture having cleared the current world name and seeded the random numbers.
TEST_F(WorldFoldersTest, TheListRootIsWhereTheEngineKeepsWorlds) {
    Engine::SetWorldName("castle");
    EXPECT_EQ(Engine::WorldPath, WorldFolders::FolderOf("castle"));
    // Both sides are compared in normal form because the root may be spelled with a \"..\" step.
    // The slash added here matches the one the root ends with.
    EXPECT_EQ(fs::path(WorldFolders::Root()).lexically_normal(), fs::path(Worlds() + "/"));
}

TEST_F(WorldFoldersTest, NamesThatCannotBeAFolderSayWhy) {
    struct Case {
        std::string name, problem;
    };
    for (const Case& c : std::vector<Case>{
             {"", "World Name Not Be Null!"},
             {" \t ", "World Name Not Be Null!"},
             {".", "A world cannot be called . or .."},
             {"..", "A world cannot be called . or .."},
             {"../escape", "A world name cannot contain / or \\"},
             {"a/b", "A world name cannot contain / or \\"},
             {"a\\b", "A world name cannot contain / or \\"},
             {"line\nbreak", "A world name cannot contain control characters"},
             {std::string("nul\0x", 5), "A world name cannot contain control characters"},
             {"del\x7f", "A world name cannot contain control characters"},
             {"csi\xc2\x9b" "2J", "A world name cannot contain control characters"},  // the C1 control U+009B
             {"\xff\xfe", "A world name must be UTF-8 text"},
             {"caf\xe9", "A world name must be UTF-8 text"},  // Latin-1, not UTF-8
             {"cut\xe2\x82", "A world name must be UTF-8 text"},
             {"\xed\xa0\x80", "A world name must be UTF-8 text"},  // a surrogate
             {"\xf0\x9f\x8c\xb2 forest", ""},
             {"nbsp\xc2\xa0", ""},
             {std::string(256, 'w'), "That world name is too long (255 bytes at most)"},
             {std::string(255, 'w'), ""},
             {"...", ""},
             {"Sunny valley #2 ç!", ""},
             {".hidden", ""},
         })
        EXPECT_EQ(WorldFolders::NameProblem(c.name), c.problem) << "name: " << Printable(c.name);
    EXPECT_EQ(WorldFolders::Trimmed("  castle \t"), "castle");
    EXPECT_EQ(WorldFolders::Trimmed(" \n "), "");
}

TEST_F(WorldFoldersTest, ANewWorldIsANumberAloneUntilAWorldIsNamedThenWorldAndANumber) {
    // The names are random, so the rule is checked over many draws and not on one lucky result.
    for (int i = 0; i < 50; ++i) {
        const std::string first = WorldFolders::NewWorldName();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.find_first_not_of("0123456789"), std::string::npos) << first;
        EXPECT_LT(std::stoi(first), WorldFolders::kNewWorldNumbers);
    }
    // A played world's name is not the start of the next one: names would grow without end.
    Engine::SetWorldName("World12345");
    const std::string next = WorldFolders::NewWorldName();
    ASSERT_EQ(next.rfind("World", 0), 0u) << next;
    // Appending digits to \"World12345\" would exceed the ten characters of \"World49999\", so the
    // size shows that the old name was not reused as a prefix.
    EXPECT_LE(next.size(), std::string("World49999").size());
    // Skips the five letters of \"World\" to read the number.
    EXPECT_LT(std::stoi(next.substr(5)), WorldFolders::kNewWorldNumbers);
}

TEST_F(WorldFoldersTest, ANewWorldNeverTakesTheNameOfOneOnDisk) {
    // The first draws from this seed are taken by worlds on disk; the name is drawn again.
    Random::Seed(99);
    std::vector<std::string> drawn;
    // Draws ahead with the range a new name comes from, to learn which numbers this seed gives
    // first.
    for (int i = 0; i < 3; ++i) drawn.push_back(std::to_string(Random::Range(0, WorldFolders::kNewWorldNumbers)));
    for (int i = 0; i < 2; ++i) MakeWorld(drawn[static_cast<std::size_t>(i)]);
    // Seeding again replays the same draws: the first two now exist as folders, so the third is
    // the first free one.
    Random::Seed(99);
    EXPECT_EQ(WorldFolders::NewWorldName(), drawn[2]);
}

TEST_F(WorldFoldersTest, LastPlayedReadsTheNewestFileOfTheWorld) {
    MakeWorld("old", 3 * 86400);
    const auto now = std::time(nullptr);
    // Three days are 259200 s. The two seconds of slack cover file times and the clock being read
    // at slightly different moments.
    EXPECT_NEAR(static_cast<double>(*WorldFolders::LastPlayed("old")), static_cast<double>(now - 3 * 86400), 2);
    // A new file carries the present time, and adding it renews the folder's own time as well,
    // while the seed file stays three days old.
    std::ofstream(fs::path(Worlds()) / "old" / "0,0,0,.region") << "x";
    EXPECT_NEAR(static_cast<double>(*WorldFolders::LastPlayed("old")), static_cast<double>(now), 2);
    EXPECT_FALSE(WorldFolders::LastPlayed("missing"));
}

// Turns a local date and time into seconds since the epoch. std::tm counts years from 1900 and
// months from 0, so May 2024 becomes 124 and 4. The -1 lets mktime work out whether daylight
// saving applies, which keeps the hour as written in whatever zone the test runs.
std::int64_t LocalMoment(int year, int month, int day, int hour, int minute) {
    std::tm t{};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
    t.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&t));
}

TEST_F(WorldFoldersTest, LastPlayedTextCountsCalendarDays) {
    // Days are told apart by date, not by 24-hour spans: 00:05 is 9 h 25 min before this moment
    // and counts as today, while 23:59 is just 9 h 31 min before it and already counts as
    // yesterday.
    const std::int64_t now = LocalMoment(2024, 5, 3, 9, 30);
    struct Case {
        std::optional<std::int64_t> played;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{
             {LocalMoment(2024, 5, 3, 0, 5), "Last played today at 00:05"},
             {LocalMoment(2024, 5, 2, 23, 59), "Last played yesterday at 23:59"},
             {LocalMoment(2024, 5, 1, 14, 5), "Last played on 1 May 2024"},
             {LocalMoment(2023, 12, 31, 8, 0), "Last played on 31 December 2023"},
             {LocalMoment(2024, 5, 4, 10, 0), "Last played today at 10:00"},  // a clock set back
             {std::nullopt, "Not played yet"},
         })
        EXPECT_EQ(WorldFolders::LastPlayedText(c.played, now), c.text);
}

TEST_F(WorldFoldersTest, DeleteRemovesTheFolderAndItsKeysAndNothingElse) {
    MakeWorld("castle");
    MakeWorld("keep");
    for (const char* suffix : WorldFolders::kPerWorldKeys) Prefs::SetFloat(std::string("castle") + suffix, 1);
    // A key and the stored name of the other world, to show that deleting one leaves both alone.
    Prefs::SetFloat("keepposX", 2);
    Prefs::SetString("WorldName", "keep");
    ASSERT_TRUE(WorldFolders::Delete("castle"));
    EXPECT_FALSE(fs::exists(Worlds() + "/castle"));
    EXPECT_TRUE(fs::exists(Worlds() + "/keep/seed"));
    for (const char* suffix : WorldFolders::kPerWorldKeys) EXPECT_FALSE(Prefs::HasKey(std::string("castle") + suffix));
    EXPECT_EQ(Prefs::GetFloat("keepposX"), 2);
    EXPECT_EQ(Prefs::GetString("WorldName"), "keep");
    // A second deletion has nothing to delete and says so.
    FileStatus again = WorldFolders::Delete("castle");
    EXPECT_FALSE(again);
    EXPECT_NE(again.error.find("does not exist"), std::string::npos) << again.error;
}

TEST_F(WorldFoldersTest, DeleteRefusesNamesThatLeaveTheWorldsFolder) {
    MakeWorld("keep");
    // This folder is what \"../data\" would reach from the worlds folder, so a deletion that
    // followed the name would remove it.
    fs::create_directories(fs::path(dir / "data") / "precious");
    // The last name resolves back to an existing world, yet it is refused too: the name itself is
    // judged, not the place it leads to.
    for (const std::string name : {"..", ".", "../data", "", "keep/../keep"}) {
        FileStatus st = WorldFolders::Delete(name);
        EXPECT_FALSE(st) << name;
        EXPECT_NE(st.error.find("is not deleted"), std::string::npos) << st.error;
    }
    EXPECT_TRUE(fs::exists(Worlds() + "/keep/seed"));
    EXPECT_TRUE(fs::exists(fs::path(dir / "data") / "precious"));
}

TEST_F(WorldFoldersTest, DeleteNeverFollowsALinkOutOfTheWorldsFolder) {
    const fs::path outside = fs::path(dir / "outside");
    fs::create_directories(outside / "inner");
    std::ofstream(outside / "inner" / "keepme") << "mine";
    fs::create_directories(Worlds());
    // A world that is itself a link, and a world holding a link.
    fs::create_directory_symlink(outside, fs::path(Worlds()) / "linked");
    MakeWorld("holder");
    fs::create_directory_symlink(outside / "inner", fs::path(Worlds()) / "holder" / "escape");
    // Deleting a linked world removes the link and leaves its target.
    ASSERT_TRUE(WorldFolders::Delete("linked"));
    ASSERT_TRUE(WorldFolders::Delete("holder"));
    // Looks at the link itself. A plain exists() follows it, and would also say false for a
    // leftover link whose target was gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(Worlds()) / "linked")));
    EXPECT_FALSE(fs::exists(fs::path(Worlds()) / "holder"));
    // Reached by both links, from the world that is one and from inside the other world, so one
    // file witnesses both deletions.
    EXPECT_TRUE(fs::exists(outside / "inner" / "keepme"));
}

}  // namespace
}  // namespace kv::menutest
