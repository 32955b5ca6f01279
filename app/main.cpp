// kavelt: the game, its headless modes and its command line.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/StopSignals.h"
#include "app/Viewer.h"
#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/PhysicsLayers.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Stopwatch.h"
#include "platform/physics/PhysicsWorld.h"

namespace {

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

    kv::InstallStopSignals();

    if (!cl.headless) {
        // Until the menu exists, the game in a window is the world viewer.
        int rc = kv::RunViewer(cl);
        kv::Prefs::Close();
        kv::Log::CloseFile();
        return rc;
    }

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
    kv::PhysicsWorld physics(runtime);
    kv::SignalWatch signals(runtime);
    runtime.AddService(&signals);
    kv::RegisterScenes(runtime);
    kv::Log::Info("Kavelt starting headless, data folder " + data);
    runtime.LoadSceneNow(kv::kGameScene);
    runtime.Run(cl.frames);
    int rc = 0;
    if (cl.saveAtExit && !kv::ChunkDataFiles::SaveAllChunksInstant()) {
        std::fprintf(stderr, "kavelt: --save-at-exit: not saved: %s\n", kv::ChunkDataFiles::LastSaveShortfall.c_str());
        rc = 1;
    }
    if (cl.at || cl.saveAtExit) PrintSummary(watch.ElapsedSeconds());
    kv::Log::Info("Kavelt stopped after " + std::to_string(kv::Time::frameCount) + " frames");
    kv::Prefs::Close();
    kv::Log::CloseFile();
    return rc;
}
