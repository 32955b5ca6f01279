// The seed on disk: the value a damaged seed file stands for is the same on every build, and
// MakeSeedDurable says whether region writes may go on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "core/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

class WorldSeedTest : public voxeltest::VoxelWorldFixture {
protected:
    WorldSeedTest() {
        Files::SetDataFolder(folder.Path() + "/data");
        Engine::SetWorldName("Seeded");
    }
    ~WorldSeedTest() override { Files::SetFailureInjection(WriteFailure::None); }
    test::TempFolder folder;
};

// FNV-1a (32 bits) of the content, modulo 65534, plus 1: fixed here so that another standard
// library cannot give the same damaged world other terrain.
TEST_F(WorldSeedTest, ADamagedSeedFileGivesTheSameSeedOnEveryBuild) {
    const struct {
        const char* content;
        int seed;
    } cases[] = {{"abc", 7580}, {"", 40960}, {"0", 4810}, {"forest", 51379}, {"12 34", 61408}};
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    for (const auto& c : cases) {
        EXPECT_EQ(Engine::SeedFromDamagedFile(c.content), c.seed) << c.content;
        ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), c.content));
        Engine::WorldSeed = 0;
        LogCapture log;
        Engine::GetSeed();
        EXPECT_EQ(Engine::WorldSeed, c.seed) << c.content;
        EXPECT_EQ(log.Count(LogLevel::Error), 1u) << c.content;
    }
}

TEST_F(WorldSeedTest, MakeSeedDurableWritesAMissingSeedOnceAndRefusesWhenItCannot) {
    Engine::WorldSeed = 4711;
    Files::SetFailureInjection(WriteFailure::BeforeRename, "seed");
    LogCapture log;
    EXPECT_FALSE(Engine::MakeSeedDurable());
    EXPECT_FALSE(Engine::SeedIsDurable());
    EXPECT_FALSE(Files::Exists(Engine::SeedFilePath()));
    EXPECT_GE(log.Count(LogLevel::Error), 1u);

    Files::SetFailureInjection(WriteFailure::None);
    EXPECT_TRUE(Engine::MakeSeedDurable());
    EXPECT_TRUE(Engine::SeedIsDurable());
    EXPECT_EQ(Files::ReadText(Engine::SeedFilePath()).value, "4711");

    // A seed file that cannot be read holds the world's seed, whatever it is: nothing goes on.
    Engine::SetWorldName("Locked");
    ASSERT_TRUE(Files::CreateFolders(Engine::SeedFilePath()));  // a folder where the file belongs
    EXPECT_FALSE(Engine::MakeSeedDurable());
    EXPECT_NE(Engine::WorldSeed, 0) << "play goes on with a seed in memory";
}

// A pipe in the seed file's place used to hold the world's start for ever (an open for reading
// waits for a writer); one larger than any seed is not read whole either.
TEST_F(WorldSeedTest, ASeedFileThatIsNoRegularFileOrTooLargeIsUnreadableAndLeftAlone) {
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    ASSERT_EQ(::mkfifo(Engine::SeedFilePath().c_str(), 0600), 0);
    LogCapture log;
    EXPECT_FALSE(Engine::MakeSeedDurable());
    EXPECT_NE(Engine::WorldSeed, 0) << "play goes on with a seed in memory";
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Kavelt: Cannot read the seed file: Cannot read " + Engine::SeedFilePath() +
                                                  ": it is a pipe, not a regular file"));
    EXPECT_EQ(std::filesystem::symlink_status(Engine::SeedFilePath()).type(), std::filesystem::file_type::fifo);

    Engine::SetWorldName("Huge");
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), std::string(Engine::kLargestSeedFile + 1, '7')));
    log.Clear();
    EXPECT_FALSE(Engine::MakeSeedDurable());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Kavelt: Cannot read the seed file: Cannot read " + Engine::SeedFilePath() +
                                                  ": it holds 65537 bytes, more than the 65536 it may hold"));
    EXPECT_EQ(Files::ReadText(Engine::SeedFilePath()).value->size(), Engine::kLargestSeedFile + 1);
}

TEST_F(WorldSeedTest, ASeedFileThatDisagreesWithTheGeneratedTerrainStopsRegionWrites) {
    ASSERT_TRUE(Files::CreateFolders(Engine::WorldPath));
    ASSERT_TRUE(Files::WriteText(Engine::SeedFilePath(), "222"));
    Engine::WorldSeed = 111;  // as if the file could not be read when terrain was generated
    LogCapture log;
    EXPECT_FALSE(Engine::MakeSeedDurable());
    EXPECT_EQ(Engine::WorldSeed, 111);
    EXPECT_EQ(Files::ReadText(Engine::SeedFilePath()).value, "222") << "the file is left alone";
}

}  // namespace
}  // namespace kv
