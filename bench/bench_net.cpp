// Chunk data for the network: encoded (chunk text, bytes, message, sealed frame) and sent to a
// client on loopback, beside a plain copy of the same voxels. Items per second are chunks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/SurfaceChunks.h"
#include "content/storage/ChunkDataCodec.h"
#include "interaction/KaveltMessages.h"
#include "platform/net/NetHost.h"

namespace kv {
namespace {

using bench::kSide;
using bench::kVoxels;

// A surface chunk: ground, a grass layer on a rolling height field, some plants.
std::vector<std::uint16_t> SurfaceChunk(int variant) { return bench::SurfaceChunk(variant, /*withTree=*/false); }

std::vector<std::vector<std::uint16_t>> Chunks() {
    std::vector<std::vector<std::uint16_t>> set;
    for (int i = 0; i < 64; ++i) set.push_back(SurfaceChunk(i));
    return set;
}

void BM_Net_CopyVoxels(benchmark::State& state) {
    const auto set = Chunks();
    std::vector<std::uint16_t> target(kVoxels);
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(target.data(), set[i++ % set.size()].data(), kVoxels * 2);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Net_CopyVoxels);

// The server's whole path for one chunk reply, up to the socket of a client that reads it.
void BM_Net_EncodeAndSendChunk(benchmark::State& state) {
    net::NetHost server(KaveltMessageTable(kSide));
    net::MessageTable clientTable = KaveltMessageTable(kSide);
    std::uint64_t arrived = 0;
    clientTable.SetHandler(msg::ReceiveVoxelData, [&](net::PlayerId, const net::NetArgs&) { ++arrived; });
    net::NetHost client(std::move(clientTable));
    net::ServerOptions o;
    o.bindAddress = "127.0.0.1";
    o.password = "bench";
    server.limits.sendQueueBytes = std::size_t{1} << 30;
    if (!server.StartServer(o)) {
        state.SkipWithError("no server");
        return;
    }
    client.Connect("127.0.0.1", server.Port(), "bench");
    for (int i = 0; i < 20000 && (!client.IsConnectedClient() || server.Players().empty()); ++i) {
        server.Poll(0.001);
        client.Poll(0.001);
    }
    if (!client.IsConnectedClient()) {
        state.SkipWithError("no connection");
        return;
    }
    const net::PlayerId player = server.Players().front();
    const auto set = Chunks();
    std::size_t i = 0, bytes = 0;
    for (auto _ : state) {
        const auto& voxels = set[i++ % set.size()];
        std::optional<std::u16string> text = CompressData(voxels, "bench");
        net::Bytes data = ChunkTextToBytes(*text);
        bytes += data.size();
        server.CallPlayer(player, msg::ReceiveVoxelData, {0, 0, 0, std::move(data)});
        if (i % 64 == 0) {  // let the socket drain, as frames do
            server.Poll();
            client.Poll();
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["arrived"] = static_cast<double>(arrived);
}
BENCHMARK(BM_Net_EncodeAndSendChunk)->UseRealTime();

}  // namespace
}  // namespace kv
