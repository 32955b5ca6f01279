// Creatures on generated terrain (side 16, 8 × 5 × 8 chunks with real colliders): one frame that
// runs exactly one fixed step, with 0 (the baseline), 100, 500 and 2000 creatures of the game's
// templates standing after they have settled, and with as many hostile ones chasing the player.
// "us_per_creature" is the frame time above the empty frame of the same world, per creature.
// The *Reference runs are the baseline: the physics world runs every query through all of
// Bullet's own steps, without the shortcuts that leave out work whose answer is known.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "bench/TerrainWorld.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "creatures/YaratikYonetimi.h"
#include "game/CreatureTemplates.h"
#include "platform/Files.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/PhysicsWorld.h"
#include "player/PlayerSystem.h"
#include "tests/support/VoxelStatics.h"

namespace kv {
namespace {

constexpr int kSide = 16;
constexpr int kChunks = 8;  // along x and z
constexpr double kStep = 0.02;

struct World {
    World() {
        voxeltest::ResetVoxelStatics();
        folder = std::filesystem::temp_directory_path() / "kavelt_bench_creatures";
        std::filesystem::create_directories(folder);
        Files::SetDataFolder(folder / "data");
        Prefs::Open(folder);
        Random::Seed(3);
        bench::LoadTerrainWorld(rt, kChunks, kStep);
        templates = MakeCreatureTemplates(rt);

        player = rt.CreateObject("Player");
        player->tag = "Player";
        const float mid = kChunks * kSide / 2.0f;
        player->transform().SetPosition({mid, Surface(mid, mid) + 1.1f, mid});
        player->AddComponent<CharacterController>()->radius = 0.4f;
        player->AddComponent<PlayerSystem>();
        for (int i = 0; i < 10; ++i) rt.step(kStep);
    }
    ~World() {
        Prefs::Close();
        voxeltest::ResetVoxelStatics();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static float Surface(float x, float z) {
        for (int y = 5 * kSide - 1; y >= 0; --y) {
            auto info = Engine::PositionToVoxelInfo(glm::vec3(x, y, z));
            if (info && info->GetVoxel() != 0 && info->GetVoxel() != Chunk::kNotLoaded) return y + 0.5f;
        }
        return 0;
    }

    // n creatures on a grid over the terrain, dropped from 3 units up and left to settle.
    void Spawn(int n, bool hostileOnly) {
        const auto all = templates.All();
        const SceneObject* hostile[] = {templates.kurt, templates.zombi, templates.örümcek, templates.iskelet};
        const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        const float span = kChunks * kSide - 8.0f, gap = span / static_cast<float>(perRow);
        for (int i = 0; i < n; ++i) {
            const float x = 4 + gap * (static_cast<float>(i % perRow) + 0.5f);
            const float z = 4 + gap * (static_cast<float>(i / perRow) + 0.5f);
            const SceneObject* t = hostileOnly ? hostile[i % 4] : all[static_cast<std::size_t>(i) % all.size()];
            SceneObject* c = rt.Clone(*t, {x, Surface(x, z) + 3, z}, glm::quat(1, 0, 0, 0));
            creatures.push_back(c->GetComponent<YaratikYonetimi>());
        }
        for (int i = 0; i < 6.5 / kStep; ++i) rt.step(kStep);
    }

    double FrameSeconds(int frames) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) rt.step(kStep);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / frames;
    }

    std::filesystem::path folder;
    Runtime rt;
    PhysicsWorld physics{rt};
    CreatureTemplates templates;
    SceneObject* player = nullptr;
    std::vector<YaratikYonetimi*> creatures;
};

void Run(benchmark::State& state, bool chasing, bool reference) {
    World w;
    const int n = static_cast<int>(state.range(0));
    const double empty = w.FrameSeconds(50);  // the baseline: this world without creatures
    w.Spawn(n, chasing);
    if (chasing)
        for (YaratikYonetimi* c : w.creatures) c->saldir = true;
    w.physics.UseReferenceQueries(reference);
    w.rt.step(kStep);
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        w.rt.step(kStep);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    int alive = 0;
    for (YaratikYonetimi* c : w.creatures) alive += !c->Object().IsDestroyed();
    const double frame = total / static_cast<double>(state.iterations());
    state.counters["creatures"] = alive;
    state.counters["empty_frame_us"] = empty * 1e6;
    state.counters["added_ms"] = (frame - empty) * 1e3;
    state.counters["us_per_creature"] = n > 0 ? (frame - empty) * 1e6 / n : 0;
}

void BM_CreaturesStanding(benchmark::State& state) { Run(state, false, false); }
void BM_CreaturesStandingReference(benchmark::State& state) { Run(state, false, true); }
void BM_CreaturesChasing(benchmark::State& state) { Run(state, true, false); }
void BM_CreaturesChasingReference(benchmark::State& state) { Run(state, true, true); }

BENCHMARK(BM_CreaturesStanding)->Arg(0)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CreaturesStandingReference)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CreaturesChasing)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_CreaturesChasingReference)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace kv
