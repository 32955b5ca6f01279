#pragma once
// Scenes for the player tests: a data folder and a preferences store of the test's own, the HUD
// objects the player components find by tag, the main camera with MouseLook, and a player
// template (controller that starts disabled, first-person motor, MobilePlayerMovement,
// PlayerSystem) made by Spawnet. PlayerWorld puts all of it on a voxel world with colliders.
#include <gtest/gtest.h>

#include <string>

#include "tests/interaction/PhysicsVoxelWorld.h"
#include "platform/Camera.h"
#include "platform/Files.h"
#include "platform/Prefs.h"
#include "tests/support/TempFolder.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/ui/Widgets.h"
#include "player/MobilePlayerMovement.h"
#include "player/MouseLook.h"
#include "player/PlayerSystem.h"
#include "player/Spawnet.h"

namespace kv::playertest {

constexpr double kFrame = 1.0 / 60.0;

// A data folder and preferences store under a fresh temporary folder.
class TempStore {
public:
    TempStore() {
        Files::SetDataFolder(folder / "data");
        EXPECT_TRUE(Prefs::Open(folder.Path()));
    }
    ~TempStore() { Prefs::Close(); }
    TempStore(const TempStore&) = delete;
    TempStore& operator=(const TempStore&) = delete;

    test::TempFolder folder;
};

inline void StorePosition(glm::vec3 p) {
    Prefs::SetFloat("PX", p.x);
    Prefs::SetFloat("PY", p.y);
    Prefs::SetFloat("PZ", p.z);
}
inline glm::vec3 StoredPosition() { return {Prefs::GetFloat("PX"), Prefs::GetFloat("PY"), Prefs::GetFloat("PZ")}; }

// The HUD objects the player components look for.
struct Hud {
    SceneObject* canvas = nullptr;
    Button* jump = nullptr;
    Button* yukari = nullptr;
    Button* asagi = nullptr;
    SceneObject* loading = nullptr;
    SceneObject* joystick = nullptr;
    Text* saved = nullptr;  // the save message

    static Hud Make(Runtime& rt) {
        Hud h;
        h.canvas = rt.CreateObject("Canvas");
        h.canvas->AddComponent<Canvas>();
        auto button = [&](const std::string& tag) {
            SceneObject* o = rt.CreateObject(tag + " button");
            o->tag = tag;
            o->transform().SetParent(&h.canvas->transform());
            return o->AddComponent<Button>();
        };
        h.jump = button("Jump");
        h.yukari = button("Yukari");
        h.asagi = button("Asagi");
        h.loading = rt.CreateObject("Loading screen");
        h.loading->tag = "Loading";
        h.loading->transform().SetParent(&h.canvas->transform());
        h.loading->AddComponent<Image>();
        h.joystick = rt.CreateObject("Joystick");
        h.joystick->tag = "Joystick";
        h.joystick->transform().SetParent(&h.canvas->transform());
        h.joystick->AddComponent<Joystick>();
        SceneObject* saved = rt.CreateObject("Save message");
        saved->transform().SetParent(&h.canvas->transform());
        saved->SetActive(false);
        h.saved = saved->AddComponent<Text>();
        return h;
    }
};

// The main camera with its look component; the settings panel and slider belong to it.
struct LookCamera {
    SceneObject* object = nullptr;
    MouseLook* look = nullptr;
    Slider* slider = nullptr;
    Text* sliderText = nullptr;
    Text* worldSaved = nullptr;
    SceneObject* panel = nullptr;

    static LookCamera Make(Runtime& rt, SceneObject* canvas) {
        LookCamera c;
        c.object = rt.CreateObject("Main Camera");
        c.object->tag = "MainCamera";
        c.object->AddComponent<Camera>();
        c.look = c.object->AddComponent<MouseLook>();
        c.panel = rt.CreateObject("Settings");
        if (canvas) c.panel->transform().SetParent(&canvas->transform());
        c.panel->AddComponent<CanvasGroup>();
        SceneObject* s = rt.CreateObject("Sensitivity");
        s->transform().SetParent(&c.panel->transform());
        c.slider = s->AddComponent<Slider>();
        c.slider->minValue = -10;
        c.slider->maxValue = 30;
        c.slider->value = 15;
        SceneObject* st = rt.CreateObject("Sensitivity value");
        st->transform().SetParent(&c.panel->transform());
        c.sliderText = st->AddComponent<Text>();
        SceneObject* ws = rt.CreateObject("World saved");
        ws->transform().SetParent(&c.panel->transform());
        c.worldSaved = ws->AddComponent<Text>();
        c.look->usersensx = c.slider;
        c.look->xdeger = c.sliderText;
        c.look->settingspanel = c.panel;
        c.look->worldsaved = c.worldSaved;
        return c;
    }
};

// The player template as the game scene makes it; the controller waits for the ground probe.
inline SceneObject* MakePlayerTemplate(Runtime& rt, bool withStats = true) {
    SceneObject* t = rt.CreateTemplate("Player");
    t->tag = "Player";
    auto* cc = t->AddComponent<CharacterController>();
    cc->radius = 0.4f;
    cc->enabled = false;
    t->AddComponent<FirstPersonMotor>();
    t->AddComponent<MobilePlayerMovement>()->cont = cc;  // the template's: a copy finds its own
    if (withStats) t->AddComponent<PlayerSystem>()->mpm = t;
    return t;
}

// The voxel world with colliders, the HUD, the camera and a spawner for the player.
class PlayerWorld : public physicstest::PhysicsVoxelWorld {
protected:
    PlayerWorld() {
        Camera::main = nullptr;
        Engine::WorldName = "test";
    }

    // Colliders on, border faces shown, side S; region files when saving.
    void StartPlayerWorld(int side, bool saving = false, int heightRange = 8) {
        if (saving) chunkTemplate->AddComponent<ChunkDataFiles>();
        StartWorld([&](Engine& e) {
            e.lChunkSideLength = side;
            e.lGenerateColliders = true;
            e.lShowBorderFaces = true;
            e.lTargetFPS = 0;
            e.lSaveVoxelData = saving;
            e.lHeightRange = heightRange;
        });
        engineObject->tag = "Engine";
    }

    // HUD, camera and spawner; the next two frames make the player and run its start.
    MobilePlayerMovement* SpawnPlayer(bool withStats = true) {
        hud = Hud::Make(rt);
        camera = LookCamera::Make(rt, hud.canvas);
        playerTemplate = MakePlayerTemplate(rt, withStats);
        SceneObject* s = rt.CreateObject("Spawner");
        spawner = s->AddComponent<Spawnet>();
        spawner->player = playerTemplate;
        spawner->look = camera.look;
        Step(2);
        player = spawner->spawned;
        return player ? player->GetComponent<MobilePlayerMovement>() : nullptr;
    }

    CharacterController* Controller() const { return player->GetComponent<CharacterController>(); }
    FirstPersonMotor* Motor() const { return player->GetComponent<FirstPersonMotor>(); }
    glm::vec3 Position() const { return player->transform().position(); }
    float Feet() const { return Position().y - 1; }

    // Steps until the controller stands on ground; false if it never does.
    bool StepUntilGrounded(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            if (Controller()->enabled && Controller()->isGrounded()) return true;
            Step();
        }
        return false;
    }

    TempStore store;
    Hud hud;
    LookCamera camera;
    SceneObject* playerTemplate = nullptr;
    Spawnet* spawner = nullptr;
    SceneObject* player = nullptr;
};

}  // namespace kv::playertest

namespace kv::playertest {

// A scene without a voxel world: a runtime with the manual clock and a store of its own.
class PlainScene : public ::testing::Test {
protected:
    PlainScene() {
        voxeltest::ResetVoxelStatics();
        Camera::main = nullptr;
        Engine::WorldName = "test";
    }
    ~PlainScene() override { voxeltest::ResetVoxelStatics(); }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) rt.step(kFrame);
    }
    SceneObject* Child(SceneObject* parent, const std::string& name) {
        SceneObject* o = rt.CreateObject(name);
        o->transform().SetParent(&parent->transform());
        return o;
    }

    Runtime rt;
    TempStore store;
};

}  // namespace kv::playertest
