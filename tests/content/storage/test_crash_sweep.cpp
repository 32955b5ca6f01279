// Crash-point sweep: every file operation of a world save is recorded; for every prefix of the
// record the world folder is rebuilt as a power cut after that operation could leave it (names
// and data not yet synced lost, or kept, or torn), the world is opened, every region must hold
// its old or its new content, the seed must be there with any region, and the next save must
// succeed.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkDataFiles.h"
#include "content/storage/RegionFileText.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PowerCutModel.h"
#include "platform/Random.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

constexpr int S = 16;
using Voxels = std::vector<std::uint16_t>;
using Entries = std::vector<std::u16string>;

// Chunk (index) → its voxels, told apart by a few marked voxels.
std::map<std::string, Voxels> Chunks(const std::vector<Index>& indices, std::uint16_t salt) {
    std::map<std::string, Voxels> chunks;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        Voxels v(S * S * S, 0);
        for (int k = 0; k < 40; ++k) v[static_cast<std::size_t>((k * 97 + i * 13 + salt) % v.size())] = static_cast<std::uint16_t>(salt + i + k % 3);
        chunks[indices[i].ToString()] = v;
    }
    return chunks;
}

class CrashSweep : public voxeltest::VoxelWorldFixture {
protected:
    CrashSweep() {
        chunkTemplate->AddComponent<ChunkDataFiles>();
        generator->bottomBlock = 0;
        Random::Seed(12);
        UseRoot(root.Path());
        StartWorld([](Engine& e) {
            e.lChunkSideLength = S;
            e.lSaveVoxelData = true;
            e.lMaxChunkSaves = 5;
        });
    }

    // The data folder root/data, the world root/Worlds/sweep.
    static void UseRoot(const std::string& rootFolder) {
        Files::SetDataFolder(rootFolder + "/data");
        Engine::SetWorldName("sweep");
    }

    // Makes the chunks with these voxels and saves the world; false when the save failed.
    bool SaveChunks(const std::map<std::string, Voxels>& chunks) {
        for (const auto& [key, voxels] : chunks) {
            Chunk* c = MakeChunk(*Index::FromString(key));
            c->VoxelData = voxels;
            c->Empty = false;
        }
        const bool saved = ChunkDataFiles::SaveAllChunksInstant();
        Leave();
        return saved;
    }

    void Leave() {
        std::vector<Chunk*> chunks;
        for (auto& [index, chunk] : ChunkManager::Chunks) chunks.push_back(chunk);
        for (Chunk* c : chunks) Destroy(&c->Object());
        Step();
        ChunkDataFiles::ResetTables();
    }

    // Region key → decoded entries of the world's region files; none for a missing file.
    static std::map<std::string, std::optional<Entries>> Regions(const std::vector<std::string>& keys, bool* clean) {
        std::map<std::string, std::optional<Entries>> regions;
        for (const std::string& key : keys) {
            const std::string path = Engine::WorldPath + key + ",.region";
            if (!Files::Exists(path)) {
                regions[key] = std::nullopt;
                continue;
            }
            DecodedRegion d = DecodeRegion(Files::ReadText(path).value.value_or(""), path);
            if (!d.clean && clean) *clean = false;
            regions[key] = std::move(d.entries);
        }
        return regions;
    }

    struct Figures {
        std::size_t operations = 0, states = 0;
    };

    // Runs the save of `after` over the world as it is now (holding `before`, or nothing) with a
    // recording, then checks every power-cut state of every prefix.
    Figures Sweep(const std::vector<std::string>& regionKeys, const std::map<std::string, Voxels>& after) {
        Figures figures;
        bool clean = true;
        const auto old = Regions(regionKeys, &clean);
        EXPECT_TRUE(clean);
        const std::string oldSeed = Files::ReadText(Engine::SeedFilePath()).value.value_or("");

        FileResult<PowerCutModel> start = PowerCutModel::Snapshot(root.Path());
        EXPECT_TRUE(start.ok()) << start.error;
        if (!start.ok()) return figures;
        Files::StartRecording();
        EXPECT_TRUE(SaveChunks(after));
        const std::vector<FileOperation> ops = Files::StopRecording();
        const auto fresh = Regions(regionKeys, &clean);
        const std::string seed = Files::ReadText(Engine::SeedFilePath()).value.value_or("");
        EXPECT_FALSE(seed.empty());
        figures.operations = ops.size();

        PowerCutModel model = *start.value;
        for (std::size_t k = 0; k <= ops.size(); ++k) {
            if (k > 0) {
                const FileStatus applied = model.Apply(ops[k - 1]);
                EXPECT_TRUE(applied.ok()) << applied.error;
            }
            for (const PowerCutModel::Outcome& outcome : PowerCutModel::kOutcomes) {
                SCOPED_TRACE("after operation " + std::to_string(k) + " of " + std::to_string(ops.size()) +
                             ", names " + (outcome.namesKept ? "kept" : "lost") + ", data " +
                             (outcome.dataTorn ? "torn" : "lost"));
                CheckState(model, outcome, k == ops.size(), regionKeys, old, fresh, oldSeed, seed, after);
                ++figures.states;
                if (HasFailure()) return figures;
            }
        }
        UseRoot(root.Path());
        return figures;
    }

    void CheckState(const PowerCutModel& model, PowerCutModel::Outcome outcome, bool complete,
                    const std::vector<std::string>& regionKeys,
                    const std::map<std::string, std::optional<Entries>>& old,
                    const std::map<std::string, std::optional<Entries>>& fresh, const std::string& oldSeed,
                    const std::string& seed, const std::map<std::string, Voxels>& after) {
        test::TempFolder cut;
        ASSERT_TRUE(model.Rebuild(cut.Path(), outcome));
        UseRoot(cut.Path());

        bool clean = true;
        const auto found = Regions(regionKeys, &clean);
        EXPECT_TRUE(clean) << "a region file is torn";
        bool anyRegion = false;
        for (const std::string& key : regionKeys) {
            const std::optional<Entries>& now = found.at(key);
            anyRegion |= now.has_value();
            if (complete) {
                EXPECT_TRUE(now == fresh.at(key)) << "region " << key << " lost the completed save";
            } else {
                EXPECT_TRUE(now == old.at(key) || now == fresh.at(key)) << "region " << key << " is neither old nor new";
            }
        }
        const std::string seedNow = Files::ReadText(Engine::SeedFilePath()).value.value_or("");
        if (anyRegion || complete) {
            EXPECT_EQ(seedNow, seed) << "regions without their seed";
        }
        if (!oldSeed.empty()) {
            EXPECT_EQ(seedNow, oldSeed);
        }

        // Opening the world tidies it; the next save succeeds and holds the new content.
        ChunkDataFiles::ResetTables();
        for (const std::string& name : Files::ListFiles(Engine::WorldPath).value.value_or(std::vector<std::string>{}))
            EXPECT_FALSE(Files::IsTemporaryName(name)) << name;
        for (const auto& [key, voxels] : after) {
            Chunk* c = MakeChunk(*Index::FromString(key));
            c->VoxelData = voxels;
        }
        EXPECT_TRUE(ChunkDataFiles::SaveAllChunksInstant());
        Leave();
        if (seedNow == seed || seedNow.empty()) {
            // Regions that held old content hold old + new chunks; compare the saved chunks.
            const auto saved = Regions(regionKeys, &clean);
            for (const auto& [key, voxels] : after) {
                const Index index = *Index::FromString(key);
                const std::string region = ChunkDataFiles::GetParentRegion(index).ToString();
                ASSERT_TRUE(saved.at(region).has_value()) << region;
                Voxels decoded(voxels.size(), 0xFFFF);
                DecompressData((*saved.at(region))[static_cast<std::size_t>(ChunkDataFiles::GetChunkRegionIndex(index))],
                               decoded, key);
                EXPECT_EQ(decoded, voxels) << key;
            }
        }
    }

    test::TempFolder root;
    LogCapture log;  // keeps the sweep's many messages off the output
};

TEST_F(CrashSweep, ASaveOverwritingThreeRegionsAndAddingOneLeavesOldOrNewAfterEveryOperation) {
    const std::vector<Index> firstChunks = {{0, 0, 0}, {3, 1, 2}, {12, 0, 0}, {-1, 0, 0}, {-4, 2, -1}};
    ASSERT_TRUE(SaveChunks(Chunks(firstChunks, 100)));  // the world as it was
    Engine::WorldSeed = 0;

    std::vector<Index> secondChunks = {{0, 0, 0}, {12, 0, 0}, {-1, 0, 0}, {5, 5, 5}, {0, 0, 10}};
    const std::vector<std::string> regions = {"0,0,0", "1,0,0", "-1,0,-1", "-1,0,0", "0,0,1"};
    const Figures f = Sweep(regions, Chunks(secondChunks, 200));
    EXPECT_GE(f.operations, 4u * 5u) << "four region writes of five operations each";
    RecordProperty("operations_swept", static_cast<int>(f.operations));
    RecordProperty("states_checked", static_cast<int>(f.states));
    std::printf("crash sweep, overwrite: %zu operations, %zu power-cut states checked\n", f.operations, f.states);
}

TEST_F(CrashSweep, TheFirstSaveOfANewWorldNeverLeavesRegionsWithoutTheirSeed) {
    Engine::WorldSeed = 0;
    const std::vector<Index> chunks = {{0, 0, 0}, {12, 0, 0}, {-1, 0, 0}};
    const std::vector<std::string> regions = {"0,0,0", "1,0,0", "-1,0,0"};
    const Figures f = Sweep(regions, Chunks(chunks, 300));  // the seed is drawn and written inside
    EXPECT_GE(f.operations, 4u * 5u + 2u * 2u) << "folders, the seed and three regions";
    RecordProperty("operations_swept", static_cast<int>(f.operations));
    RecordProperty("states_checked", static_cast<int>(f.states));
    std::printf("crash sweep, new world: %zu operations, %zu power-cut states checked\n", f.operations, f.states);
}

}  // namespace
}  // namespace kv
