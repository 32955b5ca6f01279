// Chunk data text and region file encoding, each beside a plain copy of the same data.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "content/storage/RegionAddress.h"
#include "bench/SurfaceChunks.h"
#include "content/storage/RegionFileText.h"

namespace kv {
namespace {

using bench::kSide;
using bench::kVoxels;
// 16 × 16 × 16 voxels of 2 bytes each make 8192 bytes.
constexpr std::size_t kVoxelBytes = kVoxels * sizeof(std::uint16_t);

// A chunk at the surface, with plants and a tree.
std::vector<std::uint16_t> SurfaceChunk(int variant) { return bench::SurfaceChunk(variant, /*withTree=*/true); }

// The chunks a benchmark cycles through: distinct surface chunks, so that the branch predictor
// cannot learn one chunk's runs by heart, or solid chunks.
constexpr int kChunkSet = 64;

// Kind 0 gives 64 surface variants, numbered 0 to 63; any other kind gives 64 equal chunks filled
// with voxel 1, one single run each.
std::vector<std::vector<std::uint16_t>> ChunkSet(int kind) {
    std::vector<std::vector<std::uint16_t>> set;
    for (int i = 0; i < kChunkSet; ++i)
        set.push_back(kind == 0 ? SurfaceChunk(i) : std::vector<std::uint16_t>(kVoxels, 1));
    return set;
}

const char* KindName(int kind) { return kind == 0 ? "surface" : "solid"; }

// Sets the floor for the two codec benchmarks: a plain copy of one chunk per iteration, going
// round the same set they use.
void BM_Codec_CopyVoxels(benchmark::State& state) {
    const auto set = ChunkSet(static_cast<int>(state.range(0)));
    std::vector<std::uint16_t> target(kVoxels);
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), set[i++ % kChunkSet].data(), kVoxelBytes);
        // Together these two calls make the compiler treat the copied bytes as read, so it cannot
        // drop the memcpy.
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(KindName(static_cast<int>(state.range(0)))) + " (baseline)");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVoxelBytes));
}

void BM_CompressData(benchmark::State& state) {
    const auto set = ChunkSet(static_cast<int>(state.range(0)));
    std::size_t chars = 0;
    // The text lengths are summed before timing starts, so the counter costs the measured loop
    // nothing. It reports the average number of 16-bit characters per chunk over the whole set.
    for (const auto& voxels : set) chars += CompressData(voxels, "0,0,0")->size();
    std::size_t i = 0;
    for (auto _ : state) {
        // The text is created and destroyed within the iteration, so its memory handling is part
        // of the measured time.
        auto text = CompressData(set[i++ % kChunkSet], "0,0,0");
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.counters["text_chars"] = static_cast<double>(chars) / kChunkSet;
    // Throughput counts raw voxel bytes, not text, so the rate compares directly with the plain
    // copy.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVoxelBytes));
}

// The texts are made before the loop, so only decoding is timed. All iterations write into one
// voxel buffer, which keeps the allocation of the target out of the figure.
void BM_DecompressData(benchmark::State& state) {
    std::vector<std::u16string> texts;
    for (const auto& voxels : ChunkSet(static_cast<int>(state.range(0))))
        texts.push_back(*CompressData(voxels, "0,0,0"));
    std::vector<std::uint16_t> voxels(kVoxels);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecompressData(texts[i++ % kChunkSet], voxels, "0,0,0"));
        benchmark::ClobberMemory();
    }
    state.SetLabel(KindName(static_cast<int>(state.range(0))));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kVoxelBytes));
}

// Argument 0 selects surface chunks and 1 solid ones, as in KindName; the label shows which.
BENCHMARK(BM_Codec_CopyVoxels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompressData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecompressData)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A whole region of surface chunks: its entry texts and its file bytes.
std::vector<std::u16string> SurfaceRegion() {
    // Each entry uses its own index as the variant, so ground height, plants and tree position
    // vary across the region.
    std::vector<std::u16string> entries(kRegionEntries);
    for (int i = 0; i < kRegionEntries; ++i)
        entries[static_cast<std::size_t>(i)] = *CompressData(SurfaceChunk(i), "0,0,0");
    return entries;
}

// Copies a real encoded region, so the baseline moves just as many bytes as the region benchmarks
// produce or read.
void BM_Region_CopyBytes(benchmark::State& state) {
    const std::string bytes = EncodeRegionFile(SurfaceRegion(), "bench");
    std::string target(bytes.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetLabel("baseline");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_EncodeRegionFile(benchmark::State& state) {
    const std::vector<std::u16string> entries = SurfaceRegion();
    // The encoded string dies with each iteration, so its size is carried out of the loop for the
    // counters. The entries stay the same, and so does the size.
    std::size_t size = 0;
    for (auto _ : state) {
        std::string bytes = EncodeRegionFile(entries, "bench");
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["file_bytes"] = static_cast<double>(size);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Times only the split of the file into its entry texts, including building and freeing them; the
// chunks stay compressed.
void BM_DecodeRegionFile(benchmark::State& state) {
    const std::string bytes = EncodeRegionFile(SurfaceRegion(), "bench");
    for (auto _ : state) {
        std::vector<std::u16string> entries = DecodeRegionFile(bytes, "bench");
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reading a region back as a load does: split the file, then decode every chunk.
void BM_DecodeRegionAndChunks(benchmark::State& state) {
    const std::string bytes = EncodeRegionFile(SurfaceRegion(), "bench");
    // One buffer serves every entry and is overwritten each time, since only the time matters. The
    // input is the same as in BM_DecodeRegionFile, so the difference between the two is the cost
    // of decoding the chunks.
    std::vector<std::uint16_t> voxels(kVoxels);
    for (auto _ : state) {
        const std::vector<std::u16string> entries = DecodeRegionFile(bytes, "bench");
        for (const auto& entry : entries)
            benchmark::DoNotOptimize(DecompressData(entry, voxels, "0,0,0"));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// These take no argument: the region benchmarks run on surface chunks only.
BENCHMARK(BM_Region_CopyBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeRegionFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRegionFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeRegionAndChunks)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
