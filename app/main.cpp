// kavelt: the game, its headless modes and its command line.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "content/ChunkDataFiles.h"
#include "core/ChunkManager.h"
#include "core/Chunk.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"
#include "platform/Stopwatch.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Runtime.h"

namespace {

volatile std::sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int) { g_stopSignal = 1; }

// Quits the runtime when SIGINT or SIGTERM arrived, so OnQuit still runs.
class SignalWatch final : public kv::FrameService {
public:
    explicit SignalWatch(kv::Runtime& rt) : rt_(rt) {}
    void SampleInput() override {
        if (g_stopSignal) rt_.Quit();
    }

private:
    kv::Runtime& rt_;
};

// One line for a headless world run: what was loaded, meshed and written.
void PrintSummary(double seconds) {
    int meshed = 0;
    for (auto& [index, chunk] : kv::ChunkManager::Chunks)
        if (auto* holder = chunk->Object().GetComponent<kv::MeshHolder>(); holder && holder->HasMesh()) ++meshed;
    std::printf("World \"%s\": %zu chunks loaded, %d chunks meshed, %d region files written, %.2f seconds\n",
                kv::Engine::WorldName.c_str(), kv::ChunkManager::Chunks.size(), meshed,
                kv::ChunkDataFiles::RegionFilesWritten, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    kv::ParseResult parsed = kv::ParseCommandLine(args);
    if (!parsed.options) {
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    const kv::CommandLine& cl = *parsed.options;
    if (cl.help) {
        std::fputs(kv::UsageText().c_str(), stdout);
        return 0;
    }

    std::string data = kv::Files::ResolveDataFolder(cl.dataFolder);
    if (kv::FileStatus st = kv::Files::SetDataFolder(data); !st) {
        std::fprintf(stderr, "kavelt: --data: %s\n", st.error.c_str());
        return 1;
    }
    kv::Log::OpenFile(data + "/kavelt.log");
    kv::Prefs::Open(data);

    if (!cl.headless) {
        std::fprintf(stderr,
                     "kavelt: no window can be opened yet; use --headless --frames N\n");
        return 1;
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    if (std::optional<std::string> err = kv::CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    if (cl.world) kv::Engine::SetWorldName(*cl.world);
    if (cl.at) kv::GameSceneOptions::loaderPosition = glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]);
    kv::PhysicsLayers::SetName(kv::Engine::kNoCollideLayer, kv::Engine::kNoCollideLayerName);

    kv::Stopwatch watch;
    watch.Start();
    kv::Runtime runtime(std::make_unique<kv::RealClock>());
    SignalWatch signals(runtime);
    runtime.AddService(&signals);
    kv::RegisterScenes(runtime);
    kv::Log::Info("Kavelt starting headless, data folder " + data);
    runtime.LoadSceneNow(kv::kGameScene);
    runtime.Run(cl.frames);
    if (cl.saveAtExit) kv::ChunkDataFiles::SaveAllChunksInstant();
    if (cl.at || cl.saveAtExit) PrintSummary(watch.ElapsedSeconds());
    kv::Log::Info("Kavelt stopped after " + std::to_string(kv::Time::frameCount) + " frames");
    kv::Prefs::Close();
    kv::Log::CloseFile();
    return 0;
}
