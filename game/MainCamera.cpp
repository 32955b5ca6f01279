/*
 * Builds the player's view: the camera with its MouseLook, two lights and the held tools as its
 * children, and the separate frame that marks a block. BuildMainCamera must run before
 * WireMainCamera, which gives the MouseLook its settings widgets. The "MainCamera" tag set here is
 * the one the settings buttons search for.
 */
#include "game/MainCamera.h"

#include <algorithm>
#include <array>
#include <memory>

#include "game/GameScene.h"
#include "game/HudSettingsPanel.h"
#include "platform/Camera.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/render/Light.h"
#include "player/MouseLook.h"

namespace kv {
namespace {

// Twelve thin bars along the edges of a cube a little larger than a block, centred on 0.
std::shared_ptr<Mesh> FrameMesh() {
    // The bars are centred 0.505 from the middle and reach 0.02 either way, so they span 0.485 to
    // 0.525.
    constexpr float h = 0.505f, t = 0.02f;  // half size, bar thickness
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;
    // Appends one box. Its six faces each get four vertices of their own, so RecalculateNormals
    // keeps the faces flat instead of blending them at the edges.
    auto bar = [&](glm::vec3 centre, glm::vec3 half) {
        static constexpr std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0), glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                                             glm::vec3(0, -1, 0), glm::vec3(0, 0, 1), glm::vec3(0, 0, -1)};
        for (const glm::vec3& n : normals) {
            // Picks a direction lying in the face. The second formula gives a zero vector for the
            // up and down normals, so those use the z axis instead.
            const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(-n.z, 0, n.x);
            // With v = n x u, u x v points back along n, so the corner order below winds all six
            // faces the same way as seen from outside.
            const glm::vec3 v = glm::cross(n, u);
            const int base = static_cast<int>(vertices.size());
            for (glm::vec2 c : {glm::vec2(-1, -1), glm::vec2(1, -1), glm::vec2(1, 1), glm::vec2(-1, 1)})
                vertices.push_back(centre + (n + u * c.x + v * c.y) * half);
            for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + i);
        }
    };
    // Four sign pairs with three directions each make the twelve bars. Their half length is h + t,
    // not h, so that they fill the corners.
    for (float a : {-h, h})
        for (float b : {-h, h}) {
            bar({0, a, b}, {h + t, t, t});
            bar({a, 0, b}, {t, h + t, t});
            bar({a, b, 0}, {t, t, h + t});
        }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(vertices);
    m->SetTriangles(triangles, 0);
    m->RecalculateNormals();
    return m;
}

}  // namespace

void WireMainCamera(MainCamera& c, const SettingsPanel& settings) {
    // Only pointers are copied, so the panel's widgets must outlive their use by the MouseLook.
    c.look->usersensx = settings.sensitivity;
    c.look->xdeger = settings.sensitivityValue;
    c.look->settingspanel = settings.root;
    c.look->worldsaved = settings.worldSaved;
}

MainCamera BuildMainCamera(Runtime& rt, float viewDistance) {
    MainCamera c;
    c.object = rt.CreateObject("Main Camera");
    c.object->tag = "MainCamera";
    Camera* camera = c.object->AddComponent<Camera>();
    // Short view distances still get a far plane of 48; 100 stays 100.
    camera->farClipPlane = std::max(48.0f, viewDistance);
    camera->nearClipPlane = 0.05f;  // the held tools sit close

    c.look = c.object->AddComponent<MouseLook>();
    if (const auto& look = GameSceneOptions::startLook) {
        // The limits are read from the MouseLook, so it has to exist first. In startLook, y is the
        // pitch and x the turn.
        const float pitch = std::clamp((*look).y, c.look->minimumY, c.look->maximumY);
        // rotationY holds the pitch with its sign flipped: a pitch of 20 is stored as -20, while
        // the transform takes 20. Set both together or they disagree about the view.
        c.look->rotationY = -pitch;
        c.object->transform().SetLocalEulerAngles({pitch, (*look).x, 0});
    }

    c.flashlight = rt.CreateObject("Flashlight");
    c.flashlight->transform().SetParent(&c.object->transform(), false);
    c.flashlight->transform().SetLocalPosition({0, 0, 2});
    Light* beam = c.flashlight->AddComponent<Light>();
    beam->color = {0.95f, 0.95f, 1.0f};
    beam->range = 16;
    beam->intensity = 0.9f;
    beam->enabled = false;
    c.torch = rt.CreateObject("Torch");
    c.torch->transform().SetParent(&c.object->transform(), false);
    c.torch->transform().SetLocalPosition({0.4f, -0.2f, 0.4f});
    Light* flame = c.torch->AddComponent<Light>();
    flame->color = {1.0f, 0.75f, 0.45f};
    flame->range = 7;
    flame->intensity = 0.5f;

    // The position and scale below replace those CreateHeldTools gave the holder, so they have to
    // come after it.
    c.tools = CreateHeldTools(*c.object);
    // Smaller and further in than the models' own placement: the tool stays below and right of
    // the cross, left of the buttons in the corner.
    c.tools.holder->transform().SetLocalPosition({0.30f, -0.36f, 0.85f});
    c.tools.holder->transform().SetLocalScale(glm::vec3(0.6f));
    return c;
}

SceneObject* BuildBlockHighlight(Runtime& rt) {
    SceneObject* o = rt.CreateObject("selected block graphics");
    // Each call builds its own mesh, so calling this once and moving the object avoids repeating
    // that work.
    o->AddComponent<MeshHolder>()->sharedMesh = FrameMesh();
    Renderer* r = o->AddComponent<Renderer>();
    r->materials.push_back(Material{"Block highlight", {0.08f, 0.08f, 0.08f, 1}, {}});
    r->enabled = false;  // until a block is looked at
    return o;
}

}  // namespace kv
