#pragma once
// Scenes for the creature tests: a floor of real meshed chunks with colliders (or generated
// terrain), a small creature template with every part the behaviour uses, the meat pickup, and
// a player that only stands there with its stats.
#include <gtest/gtest.h>

#include <string>

#include "creatures/ItemYonetimi.h"
#include "creatures/OyuncuTakipEt.h"
#include "creatures/YaratikYonetimi.h"
#include "platform/Animator.h"
#include "platform/Camera.h"
#include "platform/Random.h"
#include "platform/Rendering.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "player/PlayerSystem.h"
#include "tests/interaction/PhysicsVoxelWorld.h"
#include "tests/player/PlayerFixtures.h"

namespace kv::creaturetest {

constexpr double kFixed = 0.02;           // one frame, exactly one fixed step
constexpr float kHalfHeight = 0.6f;       // of the test creature's capsule
constexpr glm::vec4 kBodyColour{0.6f, 0.4f, 0.2f, 1};
constexpr glm::vec4 kHeadColour{0.2f, 0.3f, 0.7f, 1};

inline SceneObject* MakeMeatTemplate(Runtime& rt) {
    SceneObject* t = rt.CreateTemplate("Et");
    auto* box = t->AddComponent<BoxCollider>();
    box->size = glm::vec3(0.7f);
    box->isTrigger = true;
    t->AddComponent<ItemYonetimi>();
    return t;
}

// A creature as the game builds one: controller, trigger, animator, two coloured parts, a sound
// source that waits for the landing, the raypos marker, and both creature components.
inline SceneObject* MakeCreatureTemplate(Runtime& rt, const std::string& name, const std::string& tag,
                                         SceneObject* meat) {
    SceneObject* t = rt.CreateTemplate(name);
    t->tag = tag;
    auto* cc = t->AddComponent<CharacterController>();
    cc->radius = 0.4f;
    cc->height = 2 * kHalfHeight;
    auto* trigger = t->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {1, 1.4f, 1};
    t->AddComponent<Animator>();
    auto* voice = t->AddComponent<AudioSource>();
    voice->enabled = false;
    voice->playOnEnable = true;
    auto part = [&](const std::string& n, glm::vec4 colour) {
        SceneObject* o = rt.CreateTemplate(n);
        o->transform().SetParent(&t->transform(), false);
        o->AddComponent<Renderer>()->materials.push_back(Material{n, colour, {}});
    };
    part("body", kBodyColour);
    part("head", kHeadColour);
    SceneObject* marker = rt.CreateTemplate("raypos");
    marker->transform().SetParent(&t->transform(), false);
    auto* y = t->AddComponent<YaratikYonetimi>();
    y->düsürülecekitem = meat;
    y->raypos = marker;
    t->AddComponent<OyuncuTakipEt>();
    return t;
}

// A floor of 4 × 4 chunks of side 16 from the real mesher (top face at y = 0.5, x and z from
// -16.5 to 47.5), a player standing at a given place, and creature templates.
class CreatureWorld : public physicstest::PhysicsVoxelWorld {
protected:
    static constexpr int S = 16;
    static constexpr float kFloor = 0.5f;

    CreatureWorld() {
        Random::Seed(12);
        Camera::main = nullptr;
        meat = MakeMeatTemplate(rt);
        tame = MakeCreatureTemplate(rt, "Pig", "Evcil", meat);
        hostile = MakeCreatureTemplate(rt, "Wolf", "Saldirgan", meat);
    }
    ~CreatureWorld() override { Camera::main = nullptr; }

    void StartFloor(bool generated = false) {
        StartPhysicsWorld(S);
        if (generated) {
            UseGeneratedTerrain();
            SpawnBox({-1, 0, -1}, {2, 5, 2});
        } else {
            SpawnBox({-1, 0, -1}, {2, 0, 2});
        }
    }

    // The player: a capsule with the stats, tagged "Player"; nothing moves it.
    SceneObject* MakePlayer(glm::vec3 at) {
        player = rt.CreateObject("Player");
        player->tag = "Player";
        player->transform().SetPosition(at);
        auto* cc = player->AddComponent<CharacterController>();
        cc->radius = 0.4f;
        stats = player->AddComponent<PlayerSystem>();
        Prefs::SetInt("Seviye", 5);  // 500 experience to the next level: kills show as +100
        return player;
    }

    YaratikYonetimi* Spawn(SceneObject* templ, glm::vec3 at) {
        return Clone(*templ, at, glm::quat(1, 0, 0, 0))->GetComponent<YaratikYonetimi>();
    }

    // Spawned 10 units above the floor and settled: landed and past its 6 s of falling.
    YaratikYonetimi* Settled(SceneObject* templ, glm::vec3 at) {
        YaratikYonetimi* c = Spawn(templ, {at.x, kFloor + 10, at.z});
        Fixed(310);
        EXPECT_LE(c->kacissüresi, 0);
        EXPECT_TRUE(c->kontrol && c->kontrol->isGrounded());
        return c;
    }

    void Fixed(int steps = 1) {
        for (int i = 0; i < steps; ++i) rt.step(kFixed);
    }
    void Seconds(double s) { Fixed(static_cast<int>(s / kFixed + 0.5)); }

    // Writes a block at a world voxel position of the loaded floor.
    void SetBlock(int x, int y, int z, std::uint16_t id = 1) {
        auto info = Engine::PositionToVoxelInfo(glm::vec3(x, y, z));
        ASSERT_TRUE(info);
        info->chunk->SetVoxel(info->index, id, true);
    }

    static glm::vec3 Pos(const Component* c) { return c->transform().position(); }
    static bool Shown(const YaratikYonetimi* c) {
        for (Renderer* r : c->Object().GetComponentsInChildren<Renderer>())
            if (!r->enabled) return false;
        return true;
    }

    playertest::TempStore store;
    SceneObject* meat = nullptr;
    SceneObject* tame = nullptr;
    SceneObject* hostile = nullptr;
    SceneObject* player = nullptr;
    PlayerSystem* stats = nullptr;
};

}  // namespace kv::creaturetest
