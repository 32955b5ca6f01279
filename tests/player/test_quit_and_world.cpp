/*
 * Runs a small player world through quitting, the Save button and startup under different world
 * names, then checks what reached the preferences, the message label and the region files. The
 * quit and save tests start from a grounded player and change a voxel before the save they
 * examine. Where they check the voxel on disk, that comes last, because the check destroys the
 * live chunk. The world name tests set the name first and start the world afterwards.
 */
#include <gtest/gtest.h>

#include "PlayerFixtures.h"
#include "platform/Log.h"

namespace kv {
namespace {

using playertest::PlayerWorld;
using playertest::StoredPosition;
using playertest::StorePosition;

constexpr int S = 8;

class QuitTest : public PlayerWorld {
protected:
    // A saving world of one chunk with the player standing on its floor.
    void StandInSavingWorld() {
        StartPlayerWorld(S, true);
        SpawnBox({0, 0, 0}, {0, 0, 0});
        StorePosition({4, 1.5f, 4});
        SpawnPlayer();
        ASSERT_TRUE(StepUntilGrounded());
        Step(2);
    }
    // The chunk's voxel as the region files hold it: the chunk is dropped and loaded again.
    std::uint16_t ReloadedVoxel(Index chunkIndex, Index voxel) {
        // The tables are reset before the chunk goes, so that the respawned chunk has to take its
        // voxels from the files. A Chunk pointer taken before this call must not be used after it.
        ChunkDataFiles::ResetTables();
        Destroy(&ChunkAt(chunkIndex.x, chunkIndex.y, chunkIndex.z)->Object());
        Step();
        Chunk* again = ChunkManager::SpawnChunk(chunkIndex.x, chunkIndex.y, chunkIndex.z)->GetComponent<Chunk>();
        return again->GetVoxel(voxel);
    }
};

TEST_F(QuitTest, QuittingWritesTheWorldAndTheKeysInTheSameFrame) {
    StandInSavingWorld();
    ChunkAt(0, 0, 0)->SetVoxel(2, 1, 2, 1, true);  // built since the last save
    PlayerSystem* stats = player->GetComponent<PlayerSystem>();
    stats->seviye = 4;
    stats->SeviyeSistemi();
    stats->tecrübe = 120;
    stats->etsayisi = 7;
    // The counter is static, so only its growth means anything. Read after the edit and just
    // before Exit, it can rise only through a write made in the single frame stepped below.
    const int written = ChunkDataFiles::RegionFilesWritten;
    camera.look->InvokeOperation("Exit");
    Step();
    ASSERT_TRUE(rt.HasQuit());
    EXPECT_GT(ChunkDataFiles::RegionFilesWritten, written);  // not only 2 s later
    const glm::vec3 cam = camera.object->transform().position();
    EXPECT_EQ(StoredPosition(), cam);
    EXPECT_NEAR(cam.y, Position().y + 0.85f, 0.01f);  // the camera's, above the player
    EXPECT_EQ(Prefs::GetString("WorldName"), "test");
    EXPECT_EQ(Prefs::GetInt("Seviye"), 4);
    EXPECT_EQ(Prefs::GetInt("Tecrübe"), 120);
    EXPECT_EQ(Prefs::GetInt("EtSayisi"), 7);
    EXPECT_EQ(Prefs::GetInt("Giris"), 1);
    EXPECT_EQ(ReloadedVoxel({0, 0, 0}, {2, 1, 2}), 1);
}

TEST_F(QuitTest, TheDelayedQuitSaveStillRunsTwoSecondsLaterWhileTheHostKeepsRunning) {
    StandInSavingWorld();
    rt.Quit();
    Step();
    // Read after the quit frame, so the immediate save is already counted. The voxel set next
    // missed that save and needs the delayed one to reach the file.
    const int afterQuit = ChunkDataFiles::RegionFilesWritten;
    ChunkAt(0, 0, 0)->SetVoxel(5, 1, 5, 1, true);
    // At 60 frames a second 2 s is 120 frames. With the quit frame this makes 111, still too
    // early; the 15 below make 126.
    Step(110);
    EXPECT_EQ(ChunkDataFiles::RegionFilesWritten, afterQuit);
    Step(15);
    EXPECT_GT(ChunkDataFiles::RegionFilesWritten, afterQuit);
    EXPECT_EQ(ReloadedVoxel({0, 0, 0}, {5, 1, 5}), 1);
}

TEST_F(QuitTest, TheSaveButtonStoresThePlayersPositionAndSensitivityAndTheWorld) {
    StandInSavingWorld();
    camera.slider->SetValue(7.5f);
    ChunkAt(0, 0, 0)->SetVoxel(6, 1, 6, 1, true);
    camera.look->InvokeOperation("SaveValues");
    EXPECT_EQ(StoredPosition(), Position());  // the player's own position, not the camera's
    EXPECT_FLOAT_EQ(Prefs::GetFloat("X"), 7.5f);
    EXPECT_EQ(camera.worldSaved->text, "Settings and world saved");
    // 118 frames fall just short of the 120 that make 2 s, and the 4 after them reach 122, so the
    // text is checked on both sides of the moment it clears.
    Step(118);
    EXPECT_EQ(camera.worldSaved->text, "Settings and world saved");
    Step(4);  // 2 s later
    EXPECT_EQ(camera.worldSaved->text, "");
    EXPECT_FALSE(camera.look->SettingsShown());
    EXPECT_EQ(ReloadedVoxel({0, 0, 0}, {6, 1, 6}), 1);
}

// A folder in the region file's place: the save cannot write the region.
TEST_F(QuitTest, TheSaveButtonSaysWhenTheWorldWasNotSaved) {
    StandInSavingWorld();
    ChunkAt(0, 0, 0)->SetVoxel(6, 1, 6, 1, true);
    const std::string region = ChunkDataFiles::GetRegionPath(Index(0, 0, 0));
    ASSERT_TRUE(Files::CreateFolders(region));
    camera.look->InvokeOperation("SaveValues");
    EXPECT_EQ(camera.worldSaved->text, MouseLook::kWorldNotSavedText);
    EXPECT_FLOAT_EQ(Prefs::GetFloat("X"), camera.slider->value);  // the settings are stored all the same
    Step(122);
    EXPECT_EQ(camera.worldSaved->text, "");
    // The settings alone failing is said too.
    ASSERT_TRUE(Files::DeleteFolder(region));
    // With the folder gone the region can be written again, so closing the preferences leaves the
    // settings as the one part that fails, which has its own text.
    Prefs::Close();
    camera.look->InvokeOperation("SaveValues");
    EXPECT_EQ(camera.worldSaved->text, MouseLook::kSettingsNotSavedText);
}

struct WorldCase {
    const char* name;
    const char* chosen;
    const char* opened;
};

class WorldChoiceTest : public PlayerWorld, public ::testing::WithParamInterface<WorldCase> {};

TEST_P(WorldChoiceTest, AChosenWorldIsKeptAndOnlyABlankOneFallsBack) {
    const WorldCase& c = GetParam();
    // Set before the world starts, because the checks after startup expect the name to be settled
    // already: two spaces must have become "World" in the static name, the engine instance and the
    // path alike.
    Engine::WorldName = c.chosen;
    StartPlayerWorld(S);
    SpawnPlayer();
    EXPECT_EQ(Engine::WorldName, c.opened);
    EXPECT_EQ(Engine::EngineInstance->lWorldName, c.opened);
    EXPECT_EQ(Engine::WorldPath, Files::DataFolder() + "/../Worlds/" + c.opened + "/");
    rt.Quit();
    Step();
    EXPECT_EQ(Prefs::GetString("WorldName"), c.opened);
}

// "Blank" holds two spaces, so a test for an empty string alone would not catch it. The case names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Names, WorldChoiceTest,
                         ::testing::Values(WorldCase{"Chosen", "mine", "mine"}, WorldCase{"Empty", "", "World"},
                                           WorldCase{"Blank", "  ", "World"},
                                           WorldCase{"NamedWorld", "World", "World"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
