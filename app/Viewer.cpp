// The world viewer: a camera that flies over the terrain of the game scene, with a lantern, the
// frame rate and touch controls.
#include "app/Viewer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/FlyCamera.h"
#include "core/Chunk.h"
#include "core/ChunkLoader.h"
#include "core/Engine.h"
#include "core/VoxelInfo.h"
#include "menus/FrameRateDisplay.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Runtime.h"
#include "platform/render/Light.h"
#include "platform/ui/Widgets.h"

namespace kv {
namespace {

// 1 solid, 0 empty, -1 not loaded yet.
int SolidAt(glm::vec3 q) {
    std::optional<VoxelInfo> info = Engine::PositionToVoxelInfo(q);
    if (!info || !info->chunk || !info->chunk->VoxelsDone) return -1;
    std::uint16_t id = info->GetVoxel();
    return id == Chunk::kNotLoaded ? -1 : id != 0;
}

// Starting inside the ground shows nothing but the undersides of the world: once the camera's
// cell has its voxels, a camera in solid ground rises to a few blocks above the surface.
class LiftOutOfGround : public Behaviour<LiftOutOfGround> {
public:
    void OnFrame() override {
        if (done_) return;
        glm::vec3 p = transform().position();
        int here = SolidAt(p);
        if (here < 0) return;
        done_ = true;
        if (here == 0) return;
        for (float y = p.y + 1; y < p.y + 256; y += 1) {
            int s = SolidAt({p.x, y, p.z});
            if (s < 0) {  // the column above is not loaded yet; look again next frame
                done_ = false;
                return;
            }
            if (s == 0) {
                transform().SetPosition({p.x, std::floor(y) + 8.0f, p.z});
                return;
            }
        }
    }

private:
    bool done_ = false;
};

// Viewer keys: Esc quits, L switches the camera's lantern.
class ViewerKeys : public Behaviour<ViewerKeys> {
public:
    void OnFrame() override {
        if (Input::KeyPressed(27)) Runtime::Current().Quit();
        if (Input::KeyPressed('l'))
            if (Light* lantern = Object().GetComponent<Light>()) lantern->enabled = !lantern->enabled;
    }
};

// The camera of the viewer: flies, looks, carries the chunk loader, shows the frame rate and a lantern.
void AddViewerCamera(Runtime& rt, glm::vec3 at, const std::optional<std::array<float, 2>>& look) {
    SceneObject* cam = rt.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(at);
    Camera* camera = cam->AddComponent<Camera>();
    Camera::main = camera;
    const float side = static_cast<float>(std::max(Engine::ChunkSideLength, 1));
    camera->farClipPlane = std::max(48.0f, static_cast<float>(Engine::ChunkSpawnDistance) * side);
    camera->nearClipPlane = 0.1f;
    FlyCamera* fly = cam->AddComponent<FlyCamera>();
    fly->yaw = look ? (*look)[0] : 45;
    fly->pitch = look ? (*look)[1] : 20;
    // Stops at solid ground; cells not loaded yet do not hold it up.
    fly->solidAt = [](glm::vec3 p) { return SolidAt(p) == 1; };
    cam->AddComponent<ChunkLoader>();
    cam->AddComponent<FrameRateDisplay>();
    cam->AddComponent<LiftOutOfGround>();
    Light* lantern = cam->AddComponent<Light>();
    lantern->range = 12;
    lantern->intensity = 0.7f;
    cam->AddComponent<ViewerKeys>();
}

// The touch controls of the viewer: a movement stick at the bottom left over a look area that
// covers the screen (a mouse drag works the same way).
void AddViewerControls(Runtime& rt) {
    SceneObject* canvas = rt.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    SceneObject* look = rt.CreateObject("Look Area");
    look->transform().SetParent(&canvas->transform());
    look->AddComponent<LookArea>()->SetRect({0, 0}, {1, 1}, {0, 0}, {0, 0});
    SceneObject* stick = rt.CreateObject("Joystick");
    stick->tag = "Joystick";
    stick->transform().SetParent(&canvas->transform());
    stick->AddComponent<Joystick>()->SetRect({0, 0}, {0, 0}, {40, 40}, {220, 220});
}

}  // namespace

void AddViewer(Runtime& rt, const CommandLine& cl) {
    const glm::vec3 at = cl.at ? glm::vec3((*cl.at)[0], (*cl.at)[1], (*cl.at)[2]) : glm::vec3(8, 40, 8);
    AddViewerCamera(rt, at, cl.look);
    AddViewerControls(rt);
}

}  // namespace kv
