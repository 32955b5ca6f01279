#include "game/ToolModels.h"

#include <memory>
#include <string>

#include "game/BoxMesh.h"
#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "player/ToolSwing.h"

namespace kv {
namespace {

// Where the tools sit in the camera's space (x right, y up, z forward): lower right, close
// enough to fill a corner, beyond the near plane.
constexpr glm::vec3 kHolderPosition{0.38f, -0.30f, 0.8f};
constexpr glm::vec3 kHolderEuler{25, -15, 0};  // leaning away, as a right hand holds it
constexpr glm::vec3 kModelEuler{0, 0, 20};

const glm::vec4 kHandle{0.45f, 0.29f, 0.15f, 1};   // wood
const glm::vec4 kGrip{0.30f, 0.18f, 0.10f, 1};     // darker wrapped wood
const glm::vec4 kSteel{0.78f, 0.80f, 0.84f, 1};    // sword blade
const glm::vec4 kGold{0.85f, 0.68f, 0.22f, 1};     // guard and pommel
const glm::vec4 kIron{0.48f, 0.50f, 0.53f, 1};     // pickaxe head
const glm::vec4 kDarkIron{0.28f, 0.29f, 0.31f, 1}; // hammer head

std::shared_ptr<Mesh> BoxMesh() { return SharedBoxMesh(); }

SceneObject* NewObject(SceneObject& parent, const std::string& name) {
    Runtime& rt = parent.Owner();
    SceneObject* o = parent.IsTemplate() ? rt.CreateTemplate(name) : rt.CreateObject(name);
    o->transform().SetParent(&parent.transform(), false);
    o->SetLayer(parent.layer());
    return o;
}

// A box of `size` centred at `at` in the model's space.
void Box(SceneObject& model, const std::string& name, glm::vec3 at, glm::vec3 size, glm::vec4 color) {
    SceneObject* part = NewObject(model, name);
    part->transform().SetLocalPosition(at);
    part->transform().SetLocalScale(size);
    part->AddComponent<MeshHolder>()->sharedMesh = BoxMesh();
    part->AddComponent<Renderer>()->materials.push_back(Material{name, color, {}});
}

SceneObject* Model(SceneObject& parent, const std::string& name) {
    SceneObject* model = NewObject(parent, name);
    model->transform().SetLocalEulerAngles(kModelEuler);
    return model;
}

}  // namespace

// Models stand on their grip: y up along the handle, the hand at the origin.
SceneObject* CreateSwordModel(SceneObject& parent) {
    SceneObject* m = Model(parent, "kilic");
    Box(*m, "pommel", {0, -0.085f, 0}, {0.05f, 0.04f, 0.05f}, kGold);
    Box(*m, "grip", {0, 0, 0}, {0.035f, 0.13f, 0.035f}, kGrip);
    Box(*m, "guard", {0, 0.08f, 0}, {0.17f, 0.03f, 0.05f}, kGold);
    Box(*m, "blade", {0, 0.28f, 0}, {0.055f, 0.37f, 0.015f}, kSteel);
    Box(*m, "tip", {0, 0.48f, 0}, {0.03f, 0.03f, 0.012f}, kSteel);
    return m;
}

SceneObject* CreatePickaxeModel(SceneObject& parent) {
    SceneObject* m = Model(parent, "kazma");
    Box(*m, "handle", {0, 0.1f, 0}, {0.035f, 0.44f, 0.035f}, kHandle);
    Box(*m, "head", {0, 0.31f, 0}, {0.30f, 0.05f, 0.05f}, kIron);
    Box(*m, "tip left", {-0.17f, 0.295f, 0}, {0.05f, 0.03f, 0.035f}, kDarkIron);
    Box(*m, "tip right", {0.17f, 0.295f, 0}, {0.05f, 0.03f, 0.035f}, kDarkIron);
    return m;
}

SceneObject* CreateHammerModel(SceneObject& parent) {
    SceneObject* m = Model(parent, "cekic");
    Box(*m, "handle", {0, 0.06f, 0}, {0.04f, 0.36f, 0.04f}, kHandle);
    Box(*m, "grip", {0, -0.06f, 0}, {0.045f, 0.10f, 0.045f}, kGrip);
    Box(*m, "head", {0, 0.27f, 0}, {0.22f, 0.11f, 0.11f}, kDarkIron);
    Box(*m, "face", {0.115f, 0.27f, 0}, {0.02f, 0.09f, 0.09f}, kIron);
    return m;
}

HeldTools CreateHeldTools(SceneObject& camera) {
    if (!camera.GetComponent<Animator>()) camera.AddComponent<Animator>();
    HeldTools tools;
    tools.holder = NewObject(camera, "held tools");
    tools.holder->transform().SetLocalPosition(kHolderPosition);
    tools.holder->transform().SetLocalEulerAngles(kHolderEuler);
    tools.kilic = CreateSwordModel(*tools.holder);
    tools.kazma = CreatePickaxeModel(*tools.holder);
    tools.cekic = CreateHammerModel(*tools.holder);
    tools.kazma->SetActive(false);
    tools.cekic->SetActive(false);
    tools.holder->AddComponent<ToolSwing>();
    return tools;
}

}  // namespace kv
