// Engine start-up: settings published as statics, and every check in its order with its message,
// its level and its debug pause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {


// The tests compare whole messages, so a change to the engine's wording has to be made here as
// well.
const std::string kLayerWarning =
    "Kavelt: Layer 26 is reserved for Kavelt; it is automatically set to ignore collision with all layers.";
const std::string kEmptyTable = "Kavelt: The blocks array is empty! Use the Block Editor to update the blocks array.";
const std::string kNoBlock0 = "Kavelt: Cannot find the empty block template (id 0)!";
const std::string kBlock0NoVoxel = "Kavelt: Voxel id 0 does not have the Voxel component attached!";
const std::string kSideLength = "Kavelt: Chunk side length must be greater than 0!";
const std::string kSpawnDistance = "Kavelt: Chunk spawn distance is 0. No chunks will spawn!";
const std::string kHeightRange =
    "Kavelt: Chunk height range can't be a negative number! Setting chunk height range to 0.";
const std::string kDataRequests =
    "Kavelt: Max chunk data requests can't be a negative number! Setting max chunk data requests to 0.";
// The adjacent literals join into a single string, so this is one log entry and not three.
const std::string kAntiAliasing =
    "Kavelt: Anti-aliasing is enabled. This may cause seam lines to appear between blocks. If you see lines "
    "between blocks, try disabling anti-aliasing, switching to deferred rendering path, or adding some texture "
    "padding in the engine settings.";

// The message names the block id but not the offending index, unlike the one for an index that is
// too high.
std::string BelowZero(int id) {
    return "Kavelt: Voxel " + std::to_string(id) +
           " has a material index lower than 0! Material index must be 0 or greater.";
}
// Applies when index > materials - 1. With one material the highest index allowed is 0, and with
// no materials even index 0 is too high. Note the argument order: block id, index, material count.
std::string TooHigh(int id, int index, int materials) {
    return "Kavelt: Voxel " + std::to_string(id) + " uses material index " + std::to_string(index) +
           ", but the chunk template only has " + std::to_string(materials) +
           " material(s) attached. Set a lower material index or attach more materials to the chunk template.";
}

// What one start-up produced. The log is a copy that outlives the capture, and pauses counts the
// requests of this start alone.
struct StartResult {
    std::vector<LogEntry> log;
    int pauses = 0;
};

// The fixture with the physics layer table and the anti-aliasing level reset around each test.
class EngineStartupTest : public voxeltest::VoxelWorldFixture {
protected:
    // Both settings are global and outlast a test. Resetting them here covers values left by tests
    // outside this fixture, and it happens before a test body sets its own.
    EngineStartupTest() {
        PhysicsLayers::Reset();
        GraphicsSettings::antiAliasing = 0;
    }
    // Repeated at the end so that a layer name, ignored collisions or an anti-aliasing level do
    // not reach the next test.
    ~EngineStartupTest() override {
        PhysicsLayers::Reset();
        GraphicsSettings::antiAliasing = 0;
    }

    // Creates the Engine under a log capture: what it logged and how many debug pauses it asked for.
    StartResult StartCaptured(const std::function<void(Engine&)>& configure = {}) {
        // Must exist before StartWorld, since the messages are logged during start-up.
        LogCapture log;
        // The request counter keeps running across starts, so the result is the difference and not
        // the counter itself.
        const int before = DebugPauseRequests();
        StartWorld(configure);
        // Fetched after the start because engineObject gets its Engine component there. A start
        // that ends early still leaves the component to inspect.
        engine = engineObject->GetComponent<Engine>();
        return {log.Entries(), DebugPauseRequests() - before};
    }
    // Gives the Voxel of a block for editing. Tests change it before the start, because the
    // material check runs during start-up.
    Voxel& Type(std::uint16_t id) { return *AddBlock(id)->GetComponent<Voxel>(); }
    // Replaces the whole material list of the chunk template. The check uses the number of
    // entries, so their contents can all be the same.
    void SetMaterials(int n) {
        auto& m = chunkTemplate->GetComponent<Renderer>()->materials;
        m.assign(static_cast<std::size_t>(n), Material{"m"});
    }

    // Null until StartCaptured has run; a test that calls StartWorld directly has to fetch the
    // component itself.
    Engine* engine = nullptr;
};

// Drops the levels, so a whole log can be compared with a list of messages in one step, order and
// count included.
std::vector<std::string> Texts(const std::vector<LogEntry>& entries) {
    std::vector<std::string> out;
    for (const LogEntry& e : entries) out.push_back(e.text);
    return out;
}

TEST_F(EngineStartupTest, PublishesEveryEditorFieldAndInitializesQuietly) {
    // This setting travels the other way: the static is set first and start-up copies it into the
    // editor field.
    Engine::WorldName = "Meadow";
    // The numbers all differ from one another, so a value published to the wrong static would be
    // noticed.
    StartResult r = StartCaptured([](Engine& s) {
        s.lBlocksPath = "Assets/Blocks";
        s.lHeightRange = 3;
        s.lChunkSpawnDistance = 5;
        s.lChunkSideLength = 8;
        s.lChunkDespawnDistance = 2;
        s.lTextureUnit = 0.125f;
        s.lTexturePadding = 0.01f;
        s.lTargetFPS = 45;
        s.lMaxChunkSaves = 7;
        s.lMaxChunkDataRequests = 9;
        s.lShowBorderFaces = true;
        s.lGenerateColliders = true;
        s.lSendCameraLookEvents = true;
        s.lSendCursorEvents = true;
        s.lEnableMultiplayer = true;
        s.lMultiplayerTrackPosition = true;
        s.lSaveVoxelData = true;
        s.lGenerateMeshes = false;
    });

    // Every value is in range and the block and material checks pass, so a single message here
    // means that a check is too strict.
    EXPECT_TRUE(r.log.empty()) << testing::PrintToString(Texts(r.log));
    EXPECT_EQ(r.pauses, 0);
    EXPECT_TRUE(Engine::Initialized);
    EXPECT_EQ(Engine::EngineInstance, engine);
    EXPECT_EQ(Engine::ChunkManagerInstance, manager);
    // Read from the component, not the static, because the field is the one that is filled in.
    EXPECT_EQ(engine->lWorldName, "Meadow");
    EXPECT_EQ(Engine::BlocksPath, "Assets/Blocks");
    EXPECT_EQ(Engine::Blocks, blocks);
    EXPECT_EQ(Engine::HeightRange, 3);
    EXPECT_EQ(Engine::ChunkSpawnDistance, 5);
    EXPECT_EQ(Engine::ChunkSideLength, 8);
    // Not a field of its own but derived from the side length: 8 * 8.
    EXPECT_EQ(Engine::SquaredSideLength, 64);
    EXPECT_EQ(Engine::ChunkDespawnDistance, 2);
    EXPECT_EQ(Engine::TextureUnit, 0.125f);
    EXPECT_EQ(Engine::TexturePadding, 0.01f);
    EXPECT_EQ(Engine::TargetFPS, 45);
    EXPECT_EQ(Engine::MaxChunkSaves, 7);
    EXPECT_EQ(Engine::MaxChunkDataRequests, 9);
    EXPECT_TRUE(Engine::ShowBorderFaces);
    EXPECT_TRUE(Engine::GenerateColliders);
    EXPECT_TRUE(Engine::SendCameraLookEvents);
    EXPECT_TRUE(Engine::SendCursorEvents);
    EXPECT_TRUE(Engine::EnableMultiplayer);
    EXPECT_TRUE(Engine::MultiplayerTrackPosition);
    EXPECT_TRUE(Engine::SaveVoxelData);
    EXPECT_FALSE(Engine::GenerateMeshes);
}

TEST_F(EngineStartupTest, GivesTheRegionStoreEmptyTables) {
    // Both tables are static and could carry data over from an earlier world. They are filled
    // first, so that finding them empty shows that start-up did it.
    ChunkDataFiles::TempChunkData["1,2,3"] = std::u16string(3, u'x');
    ChunkDataFiles::LoadedRegions["0,0,0"].assign(2, std::u16string(3, u'y'));
    StartWorld();
    EXPECT_TRUE(ChunkDataFiles::TempChunkData.empty());
    EXPECT_TRUE(ChunkDataFiles::LoadedRegions.empty());
}

// A value for the editor field and whether it turns timeouts on.
struct TimeoutCase {
    float lChunkTimeout;
    bool enabled;
};

class EngineTimeout : public EngineStartupTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(EngineTimeout, IsEnabledOnlyAboveTheThreshold) {
    const TimeoutCase c = GetParam();
    Engine::ChunkTimeout = 7.5f;  // a value from before: kept while timeouts stay off
    StartResult r = StartCaptured([&](Engine& e) { e.lChunkTimeout = c.lChunkTimeout; });
    EXPECT_EQ(Engine::EnableChunkTimeout, c.enabled);
    // When timeouts stay off the static is not written at all: neither 0 nor the rejected field
    // value reaches it, and the 7.5 remains.
    EXPECT_EQ(Engine::ChunkTimeout, c.enabled ? c.lChunkTimeout : 7.5f);
    EXPECT_TRUE(r.log.empty());
}

// The comparison is strict. Exactly 0.00001f leaves timeouts off, and the next larger float, found
// with nextafter, turns them on. Negative values count as off and give no message.
INSTANTIATE_TEST_SUITE_P(Thresholds, EngineTimeout,
                         testing::Values(TimeoutCase{0.0f, false}, TimeoutCase{-3.0f, false},
                                         TimeoutCase{0.00001f, false},
                                         TimeoutCase{std::nextafter(0.00001f, 1.0f), true},
                                         TimeoutCase{0.5f, true}, TimeoutCase{2.0f, true}));

// One setting out of range: its static after start-up and the one message it gives.
struct SettingCase {
    // Used as the suffix of the test name, so it must be unique in the list and consist of letters
    // and digits.
    const char* name;
    std::function<void(Engine&)> set;
    // A function and not a value, because the static has to be read after start-up while the case
    // is built long before it.
    std::function<int()> published;
    // 0 where the engine corrects the value, the original number where it merely reports it.
    int expected;
    LogLevel level;
    std::string message;
    int pauses;
};

class EngineSetting : public EngineStartupTest, public testing::WithParamInterface<SettingCase> {};

TEST_P(EngineSetting, IsCorrectedOrReportedWithItsMessage) {
    const SettingCase& c = GetParam();
    StartResult r = StartCaptured(c.set);
    // An ASSERT, since the lines below read entry 0, which would not exist in an empty log.
    ASSERT_EQ(r.log.size(), 1u) << testing::PrintToString(Texts(r.log));
    EXPECT_EQ(r.log[0].level, c.level);
    EXPECT_EQ(r.log[0].text, c.message);
    EXPECT_EQ(r.pauses, c.pauses);
    EXPECT_EQ(c.published(), c.expected);
    // Holds for the error cases as well: a bad side length is reported with a pause but does not
    // end initialization.
    EXPECT_TRUE(Engine::Initialized);
}

// Two groups: spawn distance, height range and data requests are set to 0 with a warning and no
// pause, while a side length of 0 or less is an error with a pause and is published unchanged. A
// spawn distance of 0 gives the same warning as -4.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineSetting,
    testing::Values(
        SettingCase{"SpawnDistanceZero", [](Engine& e) { e.lChunkSpawnDistance = 0; },
                    [] { return Engine::ChunkSpawnDistance; }, 0, LogLevel::Warning, kSpawnDistance, 0},
        SettingCase{"SpawnDistanceNegative", [](Engine& e) { e.lChunkSpawnDistance = -4; },
                    [] { return Engine::ChunkSpawnDistance; }, 0, LogLevel::Warning, kSpawnDistance, 0},
        SettingCase{"HeightRangeNegative", [](Engine& e) { e.lHeightRange = -1; },
                    [] { return Engine::HeightRange; }, 0, LogLevel::Warning, kHeightRange, 0},
        SettingCase{"DataRequestsNegative", [](Engine& e) { e.lMaxChunkDataRequests = -2; },
                    [] { return Engine::MaxChunkDataRequests; }, 0, LogLevel::Warning, kDataRequests, 0},
        SettingCase{"SideLengthZeroStaysZero", [](Engine& e) { e.lChunkSideLength = 0; },
                    [] { return Engine::ChunkSideLength; }, 0, LogLevel::Error, kSideLength, 1},
        SettingCase{"SideLengthNegativeStays", [](Engine& e) { e.lChunkSideLength = -3; },
                    [] { return Engine::ChunkSideLength; }, -3, LogLevel::Error, kSideLength, 1}),
    [](const testing::TestParamInfo<SettingCase>& i) { return std::string(i.param.name); });

TEST_F(EngineStartupTest, EditorFieldsKeepTheirValuesWhenStaticsAreCorrected) {
    // The correction is made on the published copy. The component keeps what was entered, so the
    // two differ after start-up.
    StartWorld([](Engine& e) {
        e.lChunkSpawnDistance = -4;
        e.lHeightRange = -1;
    });
    Engine* e = engineObject->GetComponent<Engine>();
    EXPECT_EQ(e->lChunkSpawnDistance, -4);
    EXPECT_EQ(e->lHeightRange, -1);
    EXPECT_EQ(Engine::ChunkSpawnDistance, 0);
}

TEST_F(EngineStartupTest, ZeroValuesThatAreAllowedGiveNoMessage) {
    // These two are checked for values below zero, so 0 passes silently. Spawn distance differs,
    // as its check already warns at 0.
    StartResult r = StartCaptured([](Engine& e) {
        e.lHeightRange = 0;
        e.lMaxChunkDataRequests = 0;
    });
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(Engine::HeightRange, 0);
    EXPECT_EQ(Engine::MaxChunkDataRequests, 0);
}

// The name given to layer 26 before the start, and whether that name draws the warning.
struct LayerCase {
    const char* name;
    std::string layerName;
    bool warns;
};

class EngineLayer26 : public EngineStartupTest, public testing::WithParamInterface<LayerCase> {};

TEST_P(EngineLayer26, IgnoresCollisionsWithLayers0To30) {
    const LayerCase& c = GetParam();
    // Must come before the start, which is when the name is looked at.
    PhysicsLayers::SetName(26, c.layerName);
    StartResult r = StartCaptured();
    // The warning depends on the name alone. The collision checks further down hold in all cases,
    // with or without it.
    if (c.warns) {
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].level, LogLevel::Warning);
        EXPECT_EQ(r.log[0].text, kLayerWarning);
    } else {
        EXPECT_TRUE(r.log.empty());
    }
    EXPECT_EQ(r.pauses, 0);
    EXPECT_TRUE(Engine::Initialized);
    // Includes layer 26 against itself. Both argument orders are asked, so the table must give the
    // same answer from either side.
    for (int layer = 0; layer <= 30; ++layer) {
        EXPECT_FALSE(PhysicsLayers::LayersCollide(layer, 26)) << "layer " << layer;
        EXPECT_FALSE(PhysicsLayers::LayersCollide(26, layer)) << "layer " << layer;
    }
    EXPECT_TRUE(PhysicsLayers::LayersCollide(31, 26)) << "layer 31 is left alone";
    EXPECT_TRUE(PhysicsLayers::LayersCollide(0, 1)) << "pairs without layer 26 are left alone";
    EXPECT_TRUE(PhysicsLayers::LayersCollide(25, 27));
    EXPECT_EQ(PhysicsLayers::Name(26), c.layerName) << "the name is not changed";
}

// No warning for an unnamed layer or for the exact reserved name. The comparison is
// case-sensitive, so the same word in lower case counts as a foreign name.
INSTANTIATE_TEST_SUITE_P(Names, EngineLayer26,
                         testing::Values(LayerCase{"Unnamed", "", false},
                                         LayerCase{"Reserved", "KaveltNoCollide", false},
                                         LayerCase{"Other", "Water", true},
                                         LayerCase{"CaseDiffers", "kaveltnocollide", true}),
                         [](const testing::TestParamInfo<LayerCase>& i) { return std::string(i.param.name); });

TEST_F(EngineStartupTest, EmptyBlockTableEndsInitializationEarly) {
    GraphicsSettings::antiAliasing = 4;  // would warn later: never reached
    PhysicsLayers::SetName(26, "Water");
    // Each of these settings has its own check before or after the block table. Which of them show
    // an effect tells where initialization stopped.
    StartResult r = StartCaptured([](Engine& e) {
        e.lBlocks.clear();
        e.lChunkTimeout = 3;
        e.lChunkSpawnDistance = -2;  // would warn later: never reached
        e.lChunkSideLength = 0;      // would be reported later: never reached
    });

    ASSERT_EQ(r.log.size(), 2u) << testing::PrintToString(Texts(r.log));
    EXPECT_EQ(r.log[0].text, kLayerWarning);
    EXPECT_EQ(r.log[1].level, LogLevel::Error);
    EXPECT_EQ(r.log[1].text, kEmptyTable);
    // Two messages but one pause: the layer warning does not ask for one.
    EXPECT_EQ(r.pauses, 1);
    EXPECT_FALSE(Engine::Initialized);
    // The fields are copied to the statics before the checks, so an early end leaves the raw -2,
    // where a full start would have turned it into 0.
    EXPECT_EQ(Engine::ChunkSpawnDistance, -2) << "settings stay as copied";
    EXPECT_EQ(Engine::ChunkSideLength, 0);
    // The steps before the block table have run.
    EXPECT_TRUE(Engine::EnableChunkTimeout);
    // The timeout is handled before the block table is looked at, so it takes effect even in this
    // failed start.
    EXPECT_EQ(Engine::ChunkTimeout, 3.0f);
    EXPECT_FALSE(PhysicsLayers::LayersCollide(3, 26));
    EXPECT_EQ(Engine::EngineInstance, engine);
}

TEST_F(EngineStartupTest, MissingBlockZeroIsReportedAndInitializationGoesOn) {
    // An empty entry at 0 is a different fault from an object without a Voxel: this one is
    // reported and start-up continues, while the other ends it.
    StartResult r = StartCaptured([](Engine& e) { e.lBlocks[0] = nullptr; });
    ASSERT_EQ(r.log.size(), 1u) << testing::PrintToString(Texts(r.log));
    EXPECT_EQ(r.log[0].level, LogLevel::Error);
    EXPECT_EQ(r.log[0].text, kNoBlock0);
    EXPECT_EQ(r.pauses, 1);
    EXPECT_TRUE(Engine::Initialized) << "empty entries are skipped by the material check";
}

TEST_F(EngineStartupTest, BlockZeroWithoutVoxelIsReportedAndEndsInitializationAtEntryZero) {
    // A template with no Voxel component, put in place of block 0 below. The entry is not null, so
    // the check for a missing block 0 does not apply.
    SceneObject* bare = rt.CreateTemplate("block_0");
    Type(1).VSubmeshIndex = -1;  // after entry 0: never checked
    StartResult r = StartCaptured([&](Engine& e) {
        // The spawn distance of 0 serves as a marker: its warning proves that the setting checks
        // still run after the fault in block 0.
        e.lBlocks[0] = bare;
        e.lChunkSpawnDistance = 0;
    });
    const std::vector<std::string> texts = Texts(r.log);
    // A lower bound, not an exact count, but enough for the two entries read below.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], kBlock0NoVoxel);
    EXPECT_EQ(r.log[0].level, LogLevel::Error);
    EXPECT_EQ(texts[1], kSpawnDistance) << "steps 9 to 12 still run";
    // The material loop stops at entry 0, so the bad index of block 1 goes unreported.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), BelowZero(1)), 0);
    EXPECT_FALSE(Engine::Initialized);
    // One entry, the spawn distance warning, asks for no pause. The rest are errors with one pause
    // each, hence size minus one.
    EXPECT_EQ(r.pauses, static_cast<int>(r.log.size()) - 1) << "every error but the warning asks for a pause";
}

TEST_F(EngineStartupTest, EntryWithoutVoxelEndsInitializationAtThatEntry) {
    // The template has one material, so the highest valid index is 0 and 5 is too high.
    Type(1).VSubmeshIndex = 5;   // before entry 2: reported
    Type(3).VSubmeshIndex = -1;  // after entry 2: never checked
    SceneObject* bare = rt.CreateTemplate("block_2");
    GraphicsSettings::antiAliasing = 2;  // never reached
    StartResult r = StartCaptured([&](Engine& e) { e.lBlocks[2] = bare; });
    // The exact list shows that block 3 was not checked and the anti-aliasing warning was not
    // given, so start-up ended at entry 2.
    EXPECT_EQ(Texts(r.log), (std::vector<std::string>{
                                TooHigh(1, 5, 1), "Kavelt: Voxel id 2 does not have the Voxel component attached!"}));
    for (const LogEntry& e : r.log) EXPECT_EQ(e.level, LogLevel::Error);
    // One pause for block 1 and one for the missing component on entry 2.
    EXPECT_EQ(r.pauses, 2);
    EXPECT_FALSE(Engine::Initialized);
}

// The position in submeshIndices is the block id. The messages are the complete log expected, in
// order, and an empty list stands for a silent start.
struct MaterialCase {
    const char* name;
    int materials;
    std::vector<int> submeshIndices;  // of blocks 0, 1, ...
    std::vector<std::string> messages;
};

class EngineMaterials : public EngineStartupTest, public testing::WithParamInterface<MaterialCase> {};

TEST_P(EngineMaterials, EveryEntryIsCheckedAgainstTheChunkTemplate) {
    const MaterialCase& c = GetParam();
    // Materials and indexes are both set before the start. With 2 materials and indexes 0, 2, 1,
    // 7, blocks 1 and 3 are above the last valid index, 1.
    SetMaterials(c.materials);
    for (std::size_t i = 0; i < c.submeshIndices.size(); ++i)
        Type(static_cast<std::uint16_t>(i)).VSubmeshIndex = c.submeshIndices[i];
    StartResult r = StartCaptured();
    EXPECT_EQ(Texts(r.log), c.messages);
    for (const LogEntry& e : r.log) EXPECT_EQ(e.level, LogLevel::Error);
    // Each faulty entry asks for its own pause, so the count equals the number of messages.
    EXPECT_EQ(r.pauses, static_cast<int>(c.messages.size()));
    // A bad material index does not end start-up, which is why one run can report several blocks.
    EXPECT_TRUE(Engine::Initialized);
}

// n - 1 < index < 0 cannot hold for a material count n of 0 or more, so no single entry can fail
// both checks; a table with both kinds of faults gives each entry its own message, in id order.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineMaterials,
    testing::Values(
        MaterialCase{"AllInRange", 3, {0, 1, 2, 0}, {}},
        MaterialCase{"BelowZero", 2, {0, -1, 1}, {BelowZero(1)}},
        MaterialCase{"AboveLast", 2, {0, 2, 1, 7}, {TooHigh(1, 2, 2), TooHigh(3, 7, 2)}},
        MaterialCase{"BothKindsInIdOrder", 1, {1, 0, -5}, {TooHigh(0, 1, 1), BelowZero(2)}},
        MaterialCase{"NoMaterials", 0, {0, -1}, {TooHigh(0, 0, 0), BelowZero(1)}}),
    [](const testing::TestParamInfo<MaterialCase>& i) { return std::string(i.param.name); });

TEST_F(EngineStartupTest, EmptyEntriesAreSkippedByTheMaterialCheck) {
    Type(3).VSubmeshIndex = -1;  // blocks 0, 1, empty 2, 3
    StartResult r = StartCaptured();
    // The empty entry 2 neither logs a message nor stops the loop, otherwise block 3 would not be
    // reached.
    EXPECT_EQ(Texts(r.log), (std::vector<std::string>{BelowZero(3)}));
    EXPECT_TRUE(Engine::Initialized);
}

TEST_F(EngineStartupTest, ChunkTemplateWithoutRendererCountsNoMaterials) {
    SceneObject* bare = rt.CreateTemplate("BareChunk");
    // The template is swapped in the configure callback, in time for the material check of this
    // start.
    StartResult r = StartCaptured([&](Engine&) { manager->ChunkObject = bare; });
    // Without a Renderer the count is 0, not an error of its own. Blocks 0 and 1 both use index 0,
    // which is above the last index of -1, so each is reported.
    EXPECT_EQ(Texts(r.log), (std::vector<std::string>{TooHigh(0, 0, 0), TooHigh(1, 0, 0)}));
}

// A level of 0 means off. The cases with 1 and 8 show that the lowest level tried already warns.
struct AntiAliasingCase {
    int level;
    bool warns;
};

class EngineAntiAliasing : public EngineStartupTest, public testing::WithParamInterface<AntiAliasingCase> {};

TEST_P(EngineAntiAliasing, WarnsWhenOnAndStillInitializes) {
    // A global setting and not an Engine field, so it is set directly before the start; the
    // fixture puts it back to 0.
    GraphicsSettings::antiAliasing = GetParam().level;
    StartResult r = StartCaptured();
    if (GetParam().warns) {
        ASSERT_EQ(r.log.size(), 1u);
        EXPECT_EQ(r.log[0].level, LogLevel::Warning);
        EXPECT_EQ(r.log[0].text, kAntiAliasing);
    } else {
        EXPECT_TRUE(r.log.empty());
    }
    EXPECT_EQ(r.pauses, 0);
    EXPECT_TRUE(Engine::Initialized);
}

INSTANTIATE_TEST_SUITE_P(Levels, EngineAntiAliasing,
                         testing::Values(AntiAliasingCase{0, false}, AntiAliasingCase{1, true},
                                         AntiAliasingCase{8, true}));

// Sets off nine messages in one start. None of the faults is one that ends initialization early,
// so the checks run through to the last.
TEST_F(EngineStartupTest, ChecksRunInTheirOrder) {
    PhysicsLayers::SetName(26, "Water");
    Type(1).VSubmeshIndex = -2;
    Type(2).VSubmeshIndex = 4;
    GraphicsSettings::antiAliasing = 4;
    StartResult r = StartCaptured([](Engine& e) {
        e.lBlocks[0] = nullptr;
        e.lChunkSideLength = 0;
        e.lChunkSpawnDistance = 0;
        e.lHeightRange = -5;
        e.lMaxChunkDataRequests = -1;
    });
    // Layer first, then block 0, the settings, the material check by block id, and anti-aliasing
    // last. Blocks 1 and 2 are compared with the single material of the template.
    EXPECT_EQ(Texts(r.log), (std::vector<std::string>{kLayerWarning, kNoBlock0, kSideLength, kSpawnDistance,
                                                      kHeightRange, kDataRequests, BelowZero(1), TooHigh(2, 4, 1),
                                                      kAntiAliasing}));
    std::vector<LogLevel> levels;
    for (const LogEntry& e : r.log) levels.push_back(e.level);
    using L = LogLevel;
    EXPECT_EQ(levels, (std::vector<L>{L::Warning, L::Error, L::Error, L::Warning, L::Warning, L::Warning,
                                      L::Error, L::Error, L::Warning}));
    // The four errors are the missing block 0, the side length and the two material indexes. The
    // other five entries are warnings.
    EXPECT_EQ(r.pauses, 4) << "each error asks for a pause, warnings do not";
    EXPECT_TRUE(Engine::Initialized);
}

}  // namespace
}  // namespace kv
