#include "app/GameRun.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Bots.h"
#include "app/RunReport.h"
#include "app/ScriptPlayer.h"
#include "app/ServerRun.h"
#include "app/StopSignals.h"
#include "app/Viewer.h"
#include "app/WindowStack.h"
#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Stopwatch.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiSystem.h"

namespace kv {
namespace {

// One line for a headless world run: what was loaded, meshed and written.
void PrintSummary(double seconds) {
    int meshed = 0;
    for (auto& [index, chunk] : ChunkManager::Chunks)
        if (auto* holder = chunk->Object().GetComponent<MeshHolder>(); holder && holder->HasMesh()) ++meshed;
    std::printf("World \"%s\": %zu chunks loaded, %d chunks meshed, %d region files written, %.2f seconds\n",
                Engine::WorldName.c_str(), ChunkManager::Chunks.size(), meshed, ChunkDataFiles::RegionFilesWritten,
                seconds);
}

std::unique_ptr<Clock> ClockFor(const CommandLine& cl) {
    if (cl.headless && !cl.realTime) return std::make_unique<FixedStepClock>(1.0 / 60);
    return std::make_unique<RealClock>();
}

}  // namespace

int RunGame(const CommandLine& cl, const InputScript* script) {
    // Playing together: the server and the bots run on their own; a client is the game with options.
    if (cl.server) return RunServer(cl);
    if (cl.bots) return RunBots(cl);
    if (!PrepareClient(cl)) return 1;
    if (std::optional<std::string> err = CheckGameContent()) {
        std::fprintf(stderr, "kavelt: %s\n", err->c_str());
        return 1;
    }
    std::unique_ptr<WindowStack> window;
    if (!cl.headless) {
        window = WindowStack::Open(cl);
        if (!window) return 1;
    } else {
        // Laid out as in the window a desktop opens, so a script presses the same elements.
        Screen::width = 1280, Screen::height = 720;
    }
    if (cl.world) Engine::SetWorldName(*cl.world);
    if (cl.headless && cl.at) GameSceneOptions::loaderPosition = glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]);
    if (cl.look) GameSceneOptions::startLook = glm::vec2((*cl.look)[0], (*cl.look)[1]);
    PhysicsLayers::SetName(Engine::kNoCollideLayer, Engine::kNoCollideLayerName);

    Stopwatch watch;
    watch.Start();
    Runtime runtime(ClockFor(cl));
    PhysicsWorld physics(runtime);
    SignalWatch signals(runtime);
    InputService input;
    UiSystem widgets;
    std::unique_ptr<ScriptPlayer> player;
    if (script) {
        player = std::make_unique<ScriptPlayer>(*script, *cl.inputScript);
        player->windowed = window != nullptr;
        if (window) {
            FramePresenter& presenter = window->presenter();
            player->screenshot = [&presenter](const std::string& path) { presenter.RequestScreenshot(path); };
        }
    }
    // Order matters: window events, then the script's, then input sampling and the UI; 3D, then
    // the UI layer, then the picture is shown.
    std::vector<FrameService*> services{&signals};
    if (window) services.push_back(&window->window());
    if (player) services.push_back(player.get());
    services.insert(services.end(), {&input, &widgets});
    if (window)
        services.insert(services.end(), {&window->figures(), &window->renderer(), &window->ui(), &window->presenter()});
    for (FrameService* s : services) runtime.AddService(s);

    RegisterScenes(runtime);
    Log::Info(std::string("Kavelt starting ") + (window ? "in a window" : "headless") + ", data folder " +
              Files::DataFolder());
    runtime.LoadSceneNow(kGameScene);
    if (cl.view) {
        AddViewer(runtime, cl);
    } else if (window && !runtime.FindWithTag("MainCamera")) {
        Log::Warning("The game scene has no camera of its own yet: showing it through the viewer's camera");
        AddViewer(runtime, cl);
    }
    Time::targetFrameRate = window && !cl.screenshot ? std::max(Engine::TargetFPS, 30) : -1;
    runtime.Run(cl.frames);

    int rc = 0;
    if (cl.saveAtExit) ChunkDataFiles::SaveAllChunksInstant();
    if (cl.headless && (cl.at || cl.saveAtExit)) PrintSummary(watch.ElapsedSeconds());
    if (window) {
        window->figures().Print();
        if (window->presenter().screenshotFailed) rc = 1;
    }
    if (player && player->Failed()) {
        std::fprintf(stderr, "kavelt: %s\n", player->Failure().c_str());
        rc = 1;
    } else if (player && player->Played() < player->Total()) {
        Log::Info(*cl.inputScript + ": the run ended at frame " + std::to_string(Time::frameCount) + " before " +
                  std::to_string(player->Total() - player->Played()) + " of its events");
    }
    if (cl.report) {
        if (FileStatus st = WriteRunReport(*cl.report, runtime); !st) {
            std::fprintf(stderr, "kavelt: --report: %s\n", st.error.c_str());
            rc = 1;
        }
    }
    Log::Info("Kavelt stopped after " + std::to_string(Time::frameCount) + " frames");
    Input::Reset();
    return rc;
}

}  // namespace kv
