// Chunk texts encoded and decoded on the workers: the same texts and voxels as on the main
// thread, with the log lines written by the main thread only.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/ChunkTextWork.h"
#include "platform/Log.h"
#include "platform/WorkerPool.h"
#include "tests/support/VoxelWorldFixture.h"

namespace kv {
namespace {

// Runs each test with the given number of shared workers. The count is set before the test body
// starts its world, and the destructor puts the hardware count back so that later tests do not
// inherit it.
class ChunkTextWorkTest : public voxeltest::VoxelWorldFixture, public testing::WithParamInterface<int> {
protected:
    ChunkTextWorkTest() { WorkerPool::SetSharedWorkers(GetParam()); }
    ~ChunkTextWorkTest() override { WorkerPool::SetSharedWorkers(WorkerPool::HardwareWorkers()); }
};

TEST_P(ChunkTextWorkTest, ManyChunksEncodeAsOneAfterAnotherWouldWithoutALogLine) {
    StartWorld();
    std::vector<const Chunk*> chunks;
    for (int x = 0; x < 40; ++x) {
        Chunk* c = MakeChunk({x, 0, 0});
        // The modulo keeps the position inside the chunk, and x + 2 gives each chunk an id of its
        // own, so results returned in the wrong order would not match.
        c->SetVoxelSimple(x % c->GetDataLength(), static_cast<std::uint16_t>(x + 2));
        chunks.push_back(c);
    }
    Chunk* unstorable = MakeChunk({0, 3, 0});
    unstorable->SetVoxelSimple(5, kFirstUnstorableValue);
    chunks.push_back(unstorable);

    LogCapture log;
    std::vector<EncodedChunk> texts = EncodeChunkTexts(chunks);
    EXPECT_TRUE(log.Entries().empty());
    ASSERT_EQ(texts.size(), chunks.size());
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
        EXPECT_TRUE(texts[i].storable);
        EXPECT_EQ(std::optional<std::u16string>(texts[i].text), CompressData(chunks[i]->VoxelData, "x"));
    }
    // A chunk that cannot be stored is reported through its result instead of the log: the flag is
    // false and highestId names the value that stood in the way, which leaves any message to the
    // caller.
    EXPECT_FALSE(texts.back().storable);
    EXPECT_EQ(texts.back().highestId, kFirstUnstorableValue);
}

TEST_P(ChunkTextWorkTest, APendingTextIsDecodedAheadToTheSameVoxelsAndOnlyForThatText) {
    StartWorld();
    std::vector<std::uint16_t> voxels(64, 1);
    voxels[3] = 9;
    const std::u16string text = *CompressData(voxels, "x");
    // The pending text is placed in the table under the chunk's index, where PrepareDecode finds
    // it. Its 64 voxels match the side of 4 set below.
    ChunkDataFiles::TempChunkData["2,0,0"] = text;
    ChunkPlacement where;
    where.index = Index(2, 0, 0);
    where.side = 4;
    std::shared_ptr<PreparedChunkData> prepared = PrepareDecode(where);
    ASSERT_NE(prepared, nullptr);
    prepared->Run();
    auto* decode = dynamic_cast<PreparedDecode*>(prepared.get());
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(decode->voxels, voxels);
    EXPECT_FALSE(decode->result.corrupt);

    Chunk* chunk = MakeChunk({5, 0, 0});  // another chunk, and one that is not being created
    EXPECT_FALSE(decode->Fits(*chunk, text));
    // Nothing is decoded ahead for a chunk whose region would have to be read first.
    where.index = Index(40, 0, 0);
    EXPECT_EQ(PrepareDecode(where), nullptr);
}

// The same expectations hold with no workers and with three, so results must not depend on how the
// work is divided.
INSTANTIATE_TEST_SUITE_P(Workers, ChunkTextWorkTest, testing::Values(0, 3));

TEST(ChunkTextCodec, ThePureCodecGivesWhatTheLoggingOneGivesAndLogsNothing) {
    std::vector<std::uint16_t> voxels(64, 0);
    voxels[10] = 4;
    LogCapture log;
    EncodedChunk e = EncodeChunkText(voxels);
    std::vector<std::uint16_t> back(64, 7), shortArray(32, 0);
    DecompressResult ok = DecodeChunkText(e.text, back);
    // The text holds runs of 10, 1 and 53 voxels. The last one passes the end of a 32-voxel array,
    // which makes this decode corrupt, yet only the returned flag says so.
    DecompressResult corrupt = DecodeChunkText(e.text, shortArray);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(std::optional<std::u16string>(e.text), CompressData(voxels, "x"));
    EXPECT_EQ(back, voxels);
    EXPECT_FALSE(ok.corrupt);
    EXPECT_TRUE(corrupt.corrupt);
}

}  // namespace
}  // namespace kv
