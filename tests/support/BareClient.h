#pragma once
// A client with the game's message table and no game: it connects to a server process, counts
// the echoes of its block changes and keeps the chunk data it is sent.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "content/storage/ChunkDataCodec.h"
#include "interaction/KaveltMessages.h"
#include "platform/net/NetHost.h"
#include "tests/support/NetPump.h"

namespace kv::nettest {

struct BareClient {
    net::NetHost host{KaveltMessageTable(16)};
    std::vector<std::vector<std::uint16_t>> data;
    int echoes = 0;
    std::string failure;      // why the last attempt to connect failed
    std::string lostBecause;  // set when an established connection is lost
    BareClient() {
        host.Table().SetHandler(msg::ReceivePlaceBlock, [this](net::PlayerId, const net::NetArgs&) { ++echoes; });
        host.Table().SetHandler(msg::ReceiveVoxelData, [this](net::PlayerId, const net::NetArgs& a) {
            std::u16string text;
            ChunkTextFromBytes(net::BytesArg(a, 3), text);
            std::vector<std::uint16_t> v(16 * 16 * 16);
            DecompressData(text, v, "t");
            data.push_back(v);
        });
        host.onConnectFailed = [this](const std::string& why) { failure = why; };
        host.onConnectionLost = [this](const std::string& why) { lostBecause = why; };
    }
    // Connects, retrying while the server process starts.
    bool Connect(int port, const std::string& password, const std::string& address = "127.0.0.1", int attempts = 100) {
        for (int attempt = 0; attempt < attempts; ++attempt) {
            failure.clear();
            host.Connect(address, port, password);
            PumpUntil([&] { return host.IsConnectedClient() || !failure.empty(); }, {&host});
            if (host.IsConnectedClient()) return true;
            host.Shutdown();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int Id() const { return host.OwnPlayer(); }
    // Says where its player is, as a client does once connected: the server serves chunks and
    // takes changes only near a player whose place it knows.
    void SayWhere(int chunkX = 0, int chunkY = 0, int chunkZ = 0, int range = 8) {
        host.CallServer(msg::UpdatePlayerPosition, {Id(), chunkX, chunkY, chunkZ});
        host.CallServer(msg::UpdatePlayerRange, {Id(), range});
    }
};

}  // namespace kv::nettest
