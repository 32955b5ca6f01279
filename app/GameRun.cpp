#include "app/GameRun.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Bots.h"
#include "app/LandingWatch.h"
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
#include "core/FrameBudget.h"
#include "game/ContentFiles.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "game/Sounds.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/MouseCapture.h"
#include "platform/Prefs.h"
#include "platform/PhysicsLayers.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Stopwatch.h"
#include "platform/Utf8.h"
#include "platform/audio/AudioSystem.h"
#include "player/MouseLook.h"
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

// Without --world the game continues the last world played (the menu will choose later); the
// scene falls back to "World" when there is none.
void ChooseWorld(const CommandLine& cl) {
    if (cl.world) {
        Engine::SetWorldName(*cl.world);
        return;
    }
    if (GameSceneOptions::worldOnly) return;
    // The names the menus would open, no others: a stored name is only ever a folder name.
    const std::string last = Prefs::GetString("WorldName");
    if (Files::CheckFolderName(last) == FolderNameFault::None) Engine::SetWorldName(last);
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
    Stopwatch watch;  // from launch: the window and content checks count too
    watch.Start();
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
    // The viewer and headless --at runs are world runs: no player, camera or HUD.
    GameSceneOptions::worldOnly = cl.view || (cl.headless && cl.at);
    ChooseWorld(cl);
    if (cl.headless && cl.at) GameSceneOptions::loaderPosition = glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]);
    if (cl.look) GameSceneOptions::startLook = glm::vec2((*cl.look)[0], (*cl.look)[1]);
    PhysicsLayers::SetName(Engine::kNoCollideLayer, Engine::kNoCollideLayerName);

    // A fixed-step run replays exactly: its chunk work is paced by what it is, not by the wall clock.
    ChunkPacing::replayable = cl.headless && !cl.realTime;
    Runtime runtime(ClockFor(cl));
    PhysicsWorld physics(runtime);
    SignalWatch signals(runtime);
    InputService input;
    UiSystem widgets;
    LandingWatch landing(watch);
    ClientConnectWatch connectWatch(runtime);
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
    if (cl.connect && !window) services.push_back(&connectWatch);
    if (window) services.push_back(&window->window());
    if (player) services.push_back(player.get());
    services.insert(services.end(), {&landing, &input, &widgets});
    if (window)
        services.insert(services.end(), {&window->figures(), &window->renderer(), &window->ui(), &window->presenter()});
    for (FrameService* s : services) runtime.AddService(s);
    // Sound: SDL's device in a window, a silent one headless; the stored switch applies.
    std::unique_ptr<AudioSystem> audio = StartGameAudio(runtime, !window);

    RegisterScenes(runtime);
    Log::Info(std::string("Kavelt starting ") + (window ? "in a window" : "headless") + ", data folder " +
              Files::DataFolder() + ", assets " + AssetsFolder());
    // A named world, the viewer or a server to join goes straight into the game; otherwise the
    // title comes first.
    const bool straightIn = cl.world || cl.view || cl.connect;
    runtime.LoadSceneNow(straightIn ? kGameScene : kIntroScene);
    landing.MarkSceneBuilt();
    if (cl.view) {
        AddViewer(runtime, cl);
    } else if (window && straightIn && !runtime.FindWithTag("MainCamera")) {
        Log::Warning("The game scene has no camera of its own yet: showing it through the viewer's camera");
        AddViewer(runtime, cl);
    }
    Time::targetFrameRate = window && !cl.screenshot ? std::max(Engine::TargetFPS, 30) : -1;
    runtime.Run(cl.frames);

    int rc = 0;
    MouseCapture::Request(false);
    if (cl.connect)
        if (std::optional<std::string> failed = ClientConnectFailure()) {
            std::fprintf(stderr, "kavelt: --connect %s: could not connect: %s\n", Printable(*cl.connect).c_str(),
                         Printable(*failed).c_str());
            rc = 1;
        }
    if (!GameSceneOptions::worldOnly) {
        std::printf("%s\n", landing.Summary().c_str());
        Log::Info(landing.Summary());
    }
    // A failed save is never a quiet exit: one line says what was not written, and the exit code is 1.
    if (MouseLook::QuitSaveFailed) {
        std::fprintf(stderr, "kavelt: the world was not saved at quit: %s\n", ChunkDataFiles::LastSaveShortfall.c_str());
        rc = 1;
    }
    if (cl.saveAtExit && !ChunkDataFiles::SaveAllChunksInstant()) {
        std::fprintf(stderr, "kavelt: --save-at-exit: not saved: %s\n", ChunkDataFiles::LastSaveShortfall.c_str());
        rc = 1;
    }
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
