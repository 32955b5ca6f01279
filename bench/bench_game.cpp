// The game simulation headless: the game scene as the game builds it (world, player, camera,
// HUD; no creatures) on a known landscape, frame by frame with 1/60 s steps, after the player
// has landed. Walking holds W with the speed boost for 3,600 frames (60 s at up to 10 units per
// second, hopping over steps with space; hills and trees slow it down); the spawn sequences that follow the player run under their real budget. Beside it,
// the same scene standing still for as many frames: the floor without streaming. Counters: the
// median and 99th percentile frame in milliseconds, and chunk borders crossed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/Engine.h"
#include "game/GameScene.h"
#include "game/Scenes.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Input.h"
#include "platform/Prefs.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/ui/UiSystem.h"
#include "tests/support/TempFolder.h"
#include "tests/support/VoxelStatics.h"

namespace kv {
namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr int kFrames = 3600;
constexpr float kHeading = 90;  // degrees of yaw: along +x

struct FrameFigures {
    double medianMs = 0, p99Ms = 0;
    int borders = 0;
    float moved = 0;  // units between the first and the last frame
};

FrameFigures RunGame(bool walk) {
    test::TempFolder folder;
    voxeltest::ResetVoxelStatics();
    Input::Reset();
    Camera::main = nullptr;
    Screen::width = 1280, Screen::height = 720;
    Files::SetDataFolder(folder / "data");
    Prefs::Open(folder / "data");
    std::filesystem::create_directories(folder / "Worlds/bench");
    std::ofstream(folder / "Worlds/bench/seed") << "1234";
    Engine::SetWorldName("bench");
    GameSceneOptions::worldOnly = false;

    FrameFigures f;
    {
        Runtime rt;
        PhysicsWorld physics(rt);
        InputService input;
        UiSystem ui;
        rt.AddService(&input);
        rt.AddService(&ui);
        RegisterScenes(rt);
        rt.LoadSceneNow(kGameScene);
        auto grounded = [&] {
            SceneObject* p = rt.FindWithTag("Player");
            auto* body = p ? p->GetComponent<CharacterController>() : nullptr;
            return body && body->enabled && body->isGrounded();
        };
        for (int i = 0; i < 1200 && !grounded(); ++i) rt.step(kStep);
        for (int i = 0; i < 120; ++i) rt.step(kStep);  // the world around the landing place fills in
        SceneObject* player = rt.FindWithTag("Player");
        // Along the most open way from the landing place of this seed.
        Camera::main->transform().SetLocalEulerAngles({0, kHeading, 0});
        if (walk) Input::FeedKeyDown('w'), Input::FeedKeyDown('r'), Input::FeedKeyUp('r');  // with the speed boost
        std::vector<double> ms;
        ms.reserve(kFrames);
        const glm::vec3 start = player->transform().position();
        Index last = Engine::PositionToChunkIndex(player->transform().position());
        for (int i = 0; i < kFrames; ++i) {
            // Hops over the one-block steps of the landscape, as a player walking does.
            if (walk && i % 20 == 0) Input::FeedKeyDown(' '), Input::FeedKeyUp(' ');
            const auto t0 = std::chrono::steady_clock::now();
            rt.step(kStep);
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            const Index now = Engine::PositionToChunkIndex(player->transform().position());
            if (!now.IsEqual(last)) ++f.borders;
            last = now;
        }
        f.moved = glm::length(player->transform().position() - start);
        std::sort(ms.begin(), ms.end());
        f.medianMs = ms[ms.size() / 2];
        f.p99Ms = ms[ms.size() * 99 / 100];
    }
    Input::Reset();
    Prefs::Close();
    voxeltest::ResetVoxelStatics();
    return f;
}

void Report(benchmark::State& state, bool walk) {
    FrameFigures f;
    for (auto _ : state) f = RunGame(walk);
    state.counters["median_ms"] = f.medianMs;
    state.counters["p99_ms"] = f.p99Ms;
    state.counters["borders"] = f.borders;
    state.counters["moved"] = f.moved;
}

void BM_GameWalkingAcrossChunkBorders(benchmark::State& state) { Report(state, true); }
void BM_GameStandingStill(benchmark::State& state) { Report(state, false); }

BENCHMARK(BM_GameWalkingAcrossChunkBorders)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameStandingStill)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kv
