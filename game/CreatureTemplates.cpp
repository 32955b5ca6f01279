/*
 * Turns tables of coloured boxes into nine creature templates and one meat template. A function
 * for each species fills a Kind with its name, tag, sound, capsule radius and Parts, measured up
 * from the ground. Build then makes one object per Part, shifts them down so that the root sits at
 * mid-height, and sizes the controller and the trigger from the same numbers. Two box meshes serve
 * all the parts; place, scale and material make the difference. The meat is built first, because
 * each creature keeps a pointer to it.
 */
#include "game/CreatureTemplates.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "creatures/BacakSallama.h"
#include "creatures/ItemYonetimi.h"
#include "creatures/OyuncuTakipEt.h"
#include "creatures/YaratikSesi.h"
#include "creatures/YaratikYonetimi.h"
#include "game/Sounds.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "game/BoxMesh.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterController.h"
#include "player/MobilePlayerMovement.h"

namespace kv {
namespace {

// A leg hangs below its origin, so it turns about its hip.
std::shared_ptr<Mesh> MakeBox(bool top) { return top ? MakeBoxMesh(glm::vec3(0, -0.5f, 0)) : MakeBoxMesh(); }

// Built on the first call and kept for the rest of the process, so all the parts that are not
// legs, and the pieces of the meat, point at one mesh. A change to its vertices would show in all
// of them.
const std::shared_ptr<Mesh>& CentredBox() {
    static const std::shared_ptr<Mesh> m = MakeBox(false);
    return m;
}
const std::shared_ptr<Mesh>& HangingBox() {
    static const std::shared_ptr<Mesh> m = MakeBox(true);
    return m;
}

// One box of a model, in the model's space with the feet at y = 0 and the head towards +z.
struct Part {
    std::string name;
    glm::vec3 at;  // centre, or for a leg the hip
    // Used as the object's local scale, so these are full edge lengths along x, y and z.
    glm::vec3 size;
    glm::vec4 color;
    // Picks the hanging mesh, and makes Top and the bounds in Build measure down from the hip
    // instead of around a centre.
    bool leg = false;
};

struct Kind {
    std::string name;  // the template's name; copies are "<name>(Clone)"
    // Evcil for sheep, cow, pig, goat and chicken; Saldirgan for wolf, zombie, spider and
    // skeleton.
    std::string tag;
    std::string call;  // sound kind
    // The controller's radius, chosen apart from the parts, which may reach further: the cow has
    // 0.5, but its muzzle ends at z = 1.14 + 0.05 = 1.19.
    float radius;
    std::vector<Part> parts;
};

Part Leg(const std::string& n, float x, float z, float hip, glm::vec2 thick, glm::vec4 c) {
    return {"Bacak " + n, {x, hip, z}, {thick.x, hip, thick.y}, c, true};
}

// Four legs at the corners of a body: front left, front right, back left, back right.
void FourLegs(std::vector<Part>& p, float x, float zFront, float zBack, float hip, glm::vec2 thick, glm::vec4 c) {
    p.push_back(Leg("on sol", -x, zFront, hip, thick, c));
    p.push_back(Leg("on sag", x, zFront, hip, thick, c));
    p.push_back(Leg("arka sol", -x, zBack, hip, thick, c));
    p.push_back(Leg("arka sag", x, zBack, hip, thick, c));
}

// Each eye is a plate 0.04 deep centred on z, so z belongs just in front of the face. The lamb's
// head ends at 0.66 + 0.18 = 0.84 and its eyes are at 0.85: they reach from 0.83 to 0.87, rooted
// in the head and standing 0.03 out of it.
void Eyes(std::vector<Part>& p, float x, float y, float z, float s, glm::vec4 c) {
    p.push_back({"goz sol", {-x, y, z}, {s, s, 0.04f}, c});
    p.push_back({"goz sag", {x, y, z}, {s, s, 0.04f}, c});
}

constexpr glm::vec4 kBlack{0.08f, 0.08f, 0.09f, 1};
constexpr glm::vec4 kRedEye{0.95f, 0.12f, 0.08f, 1};

// Parts have to meet or the model shows gaps: the body's underside is at 0.82 - 0.325 = 0.495, so
// legs with a hip of 0.52 go 0.025 into it. The wool on the head is the highest part, at 1.26 +
// 0.07 = 1.33, and so sets the controller's height.
Kind Lamb() {
    Kind k{"Sheep", "Evcil", "Sheep", 0.45f, {}};
    const glm::vec4 wool{0.94f, 0.93f, 0.88f, 1}, face{0.30f, 0.24f, 0.21f, 1}, hoof{0.25f, 0.22f, 0.20f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 0.82f, 0}, {0.8f, 0.65f, 1.1f}, wool});
    p.push_back({"kafa", {0, 1.05f, 0.66f}, {0.42f, 0.42f, 0.36f}, face});
    p.push_back({"yun", {0, 1.26f, 0.6f}, {0.46f, 0.14f, 0.32f}, wool});
    p.push_back({"kulak sol", {-0.27f, 1.12f, 0.6f}, {0.14f, 0.08f, 0.1f}, face});
    p.push_back({"kulak sag", {0.27f, 1.12f, 0.6f}, {0.14f, 0.08f, 0.1f}, face});
    Eyes(p, 0.11f, 1.1f, 0.85f, 0.07f, kBlack);
    FourLegs(p, 0.24f, 0.36f, -0.36f, 0.52f, {0.16f, 0.16f}, hoof);
    return k;
}

// The ears, up to 1.28 + 0.09 = 1.37, set the height here, so moving them changes the capsule as
// well as the look.
Kind Wolf() {
    Kind k{"Wolf", "Saldirgan", "Wolf", 0.4f, {}};
    const glm::vec4 fur{0.50f, 0.51f, 0.55f, 1}, light{0.78f, 0.77f, 0.74f, 1}, dark{0.30f, 0.30f, 0.33f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 0.8f, -0.05f}, {0.5f, 0.5f, 1.2f}, fur});
    p.push_back({"yele", {0, 0.85f, 0.45f}, {0.62f, 0.6f, 0.35f}, dark});
    p.push_back({"kafa", {0, 1.0f, 0.78f}, {0.42f, 0.4f, 0.36f}, fur});
    p.push_back({"burun", {0, 0.9f, 1.06f}, {0.2f, 0.18f, 0.24f}, light});
    p.push_back({"kulak sol", {-0.13f, 1.28f, 0.74f}, {0.1f, 0.18f, 0.08f}, dark});
    p.push_back({"kulak sag", {0.13f, 1.28f, 0.74f}, {0.1f, 0.18f, 0.08f}, dark});
    p.push_back({"kuyruk", {0, 0.85f, -0.86f}, {0.14f, 0.14f, 0.5f}, light});
    Eyes(p, 0.11f, 1.06f, 0.97f, 0.07f, {0.95f, 0.75f, 0.1f, 1});
    FourLegs(p, 0.16f, 0.4f, -0.45f, 0.56f, {0.14f, 0.14f}, fur);
    return k;
}

// Stacked edge to edge: the torso runs from 0.78, the hip, to 1.5, where the head begins. The arms
// are long in z instead of y, from -0.07 to 0.67, so they stretch forwards.
Kind Zombie() {
    Kind k{"Zombie", "Saldirgan", "Zombie", 0.35f, {}};
    const glm::vec4 skin{0.36f, 0.62f, 0.34f, 1}, shirt{0.15f, 0.55f, 0.62f, 1}, pants{0.27f, 0.22f, 0.55f, 1};
    auto& p = k.parts;
    p.push_back(Leg("sol", -0.13f, 0, 0.78f, {0.24f, 0.24f}, pants));
    p.push_back(Leg("sag", 0.13f, 0, 0.78f, {0.24f, 0.24f}, pants));
    p.push_back({"govde", {0, 1.14f, 0}, {0.52f, 0.72f, 0.28f}, shirt});
    p.push_back({"kafa", {0, 1.74f, 0}, {0.48f, 0.48f, 0.48f}, skin});
    p.push_back({"kol sol", {-0.37f, 1.38f, 0.3f}, {0.22f, 0.22f, 0.74f}, skin});
    p.push_back({"kol sag", {0.37f, 1.38f, 0.3f}, {0.22f, 0.22f, 0.74f}, skin});
    Eyes(p, 0.11f, 1.78f, 0.245f, 0.09f, kBlack);
    return k;
}

Kind Cow() {
    Kind k{"Cow", "Evcil", "Cow", 0.5f, {}};
    const glm::vec4 white{0.93f, 0.92f, 0.90f, 1}, patch{0.12f, 0.11f, 0.11f, 1}, pink{0.93f, 0.62f, 0.66f, 1},
        horn{0.85f, 0.82f, 0.70f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 1.0f, 0}, {0.95f, 0.8f, 1.45f}, white});
    // The patches stand slightly off the hide, since faces in one plane would flicker. This one
    // tops out at 1.41 over a back at 1.4; the two side patches have their outer faces at 0.5 from
    // the middle, beside a flank at 0.475.
    p.push_back({"leke 1", {0.2f, 1.21f, -0.2f}, {0.6f, 0.4f, 0.5f}, patch});
    p.push_back({"leke 2", {-0.49f, 0.95f, 0.25f}, {0.02f, 0.45f, 0.5f}, patch});
    p.push_back({"leke 3", {0.49f, 0.9f, -0.4f}, {0.02f, 0.4f, 0.45f}, patch});
    p.push_back({"kafa", {0, 1.25f, 0.9f}, {0.55f, 0.5f, 0.4f}, patch});
    p.push_back({"burun", {0, 1.1f, 1.14f}, {0.45f, 0.25f, 0.1f}, pink});
    p.push_back({"boynuz sol", {-0.33f, 1.52f, 0.9f}, {0.14f, 0.18f, 0.1f}, horn});
    p.push_back({"boynuz sag", {0.33f, 1.52f, 0.9f}, {0.14f, 0.18f, 0.1f}, horn});
    p.push_back({"meme", {0, 0.55f, -0.25f}, {0.3f, 0.12f, 0.3f}, pink});
    Eyes(p, 0.17f, 1.32f, 1.105f, 0.08f, white);
    FourLegs(p, 0.32f, 0.5f, -0.5f, 0.62f, {0.24f, 0.24f}, white);
    return k;
}

Kind Spider() {
    Kind k{"Spider", "Saldirgan", "Spider", 0.5f, {}};
    const glm::vec4 body{0.16f, 0.13f, 0.12f, 1}, legc{0.24f, 0.2f, 0.18f, 1};
    auto& p = k.parts;
    p.push_back({"karin", {0, 0.62f, -0.4f}, {0.9f, 0.55f, 0.8f}, body});
    p.push_back({"govde", {0, 0.55f, 0.2f}, {0.6f, 0.4f, 0.5f}, body});
    p.push_back({"kafa", {0, 0.58f, 0.58f}, {0.45f, 0.36f, 0.3f}, body});
    Eyes(p, 0.1f, 0.64f, 0.735f, 0.08f, kRedEye);
    p.push_back({"goz orta", {0, 0.7f, 0.735f}, {0.06f, 0.06f, 0.04f}, kRedEye});
    // Legs are slabs 0.5 wide and 0.09 deep. Centred 0.5 from the middle they run from 0.25 to
    // 0.75, starting 0.05 inside the body's side at 0.3. Rows 0.15 apart leave gaps of 0.06.
    const float zs[] = {0.35f, 0.2f, 0.05f, -0.1f};
    for (int i = 0; i < 4; ++i) {
        const std::string n = std::to_string(i + 1);
        p.push_back(Leg("sol " + n, -0.5f, zs[i], 0.6f, {0.5f, 0.09f}, legc));
        p.push_back(Leg("sag " + n, 0.5f, zs[i], 0.6f, {0.5f, 0.09f}, legc));
    }
    return k;
}

Kind Pig() {
    Kind k{"Pig", "Evcil", "Pig", 0.42f, {}};
    const glm::vec4 pink{0.95f, 0.66f, 0.68f, 1}, snout{0.85f, 0.45f, 0.5f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 0.65f, 0}, {0.75f, 0.6f, 1.05f}, pink});
    p.push_back({"kafa", {0, 0.78f, 0.7f}, {0.55f, 0.5f, 0.42f}, pink});
    p.push_back({"burun", {0, 0.72f, 0.95f}, {0.28f, 0.2f, 0.1f}, snout});
    p.push_back({"kuyruk", {0, 0.85f, -0.56f}, {0.08f, 0.08f, 0.1f}, snout});
    Eyes(p, 0.16f, 0.88f, 0.915f, 0.07f, kBlack);
    FourLegs(p, 0.22f, 0.33f, -0.33f, 0.36f, {0.2f, 0.2f}, pink);
    return k;
}

Kind Goat() {
    Kind k{"Goat", "Evcil", "Goat", 0.35f, {}};
    const glm::vec4 coat{0.72f, 0.58f, 0.40f, 1}, belly{0.88f, 0.84f, 0.76f, 1}, horn{0.30f, 0.28f, 0.26f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 0.95f, 0}, {0.5f, 0.5f, 0.95f}, coat});
    p.push_back({"boyun", {0, 1.2f, 0.45f}, {0.24f, 0.4f, 0.22f}, coat});
    p.push_back({"kafa", {0, 1.42f, 0.62f}, {0.3f, 0.32f, 0.42f}, belly});
    p.push_back({"boynuz sol", {-0.09f, 1.66f, 0.48f}, {0.07f, 0.26f, 0.08f}, horn});
    p.push_back({"boynuz sag", {0.09f, 1.66f, 0.48f}, {0.07f, 0.26f, 0.08f}, horn});
    p.push_back({"sakal", {0, 1.2f, 0.76f}, {0.1f, 0.2f, 0.08f}, belly});
    Eyes(p, 0.1f, 1.48f, 0.835f, 0.06f, kBlack);
    FourLegs(p, 0.16f, 0.35f, -0.35f, 0.7f, {0.12f, 0.12f}, belly);
    return k;
}

// Two legs are added one by one, as FourLegs places corner pairs. The wings' inner faces, at 0.17,
// lie just inside the body's side at 0.18, so no gap shows.
Kind Chicken() {
    Kind k{"Chicken", "Evcil", "Chicken", 0.25f, {}};
    const glm::vec4 white{0.98f, 0.97f, 0.95f, 1}, beak{0.98f, 0.62f, 0.12f, 1}, red{0.86f, 0.1f, 0.1f, 1},
        feet{0.95f, 0.78f, 0.2f, 1};
    auto& p = k.parts;
    p.push_back({"govde", {0, 0.5f, 0}, {0.36f, 0.36f, 0.48f}, white});
    p.push_back({"kafa", {0, 0.82f, 0.2f}, {0.24f, 0.32f, 0.2f}, white});
    p.push_back({"gaga", {0, 0.82f, 0.36f}, {0.14f, 0.08f, 0.12f}, beak});
    p.push_back({"ibik", {0, 1.0f, 0.2f}, {0.06f, 0.08f, 0.14f}, red});
    p.push_back({"gerdan", {0, 0.72f, 0.32f}, {0.08f, 0.1f, 0.06f}, red});
    p.push_back({"kanat sol", {-0.2f, 0.52f, 0}, {0.06f, 0.24f, 0.34f}, white});
    p.push_back({"kanat sag", {0.2f, 0.52f, 0}, {0.06f, 0.24f, 0.34f}, white});
    Eyes(p, 0.08f, 0.9f, 0.305f, 0.05f, kBlack);
    p.push_back(Leg("sol", -0.08f, 0, 0.32f, {0.05f, 0.05f}, feet));
    p.push_back(Leg("sag", 0.08f, 0, 0.32f, {0.05f, 0.05f}, feet));
    return k;
}

Kind Skeleton() {
    Kind k{"Skeleton", "Saldirgan", "Skeleton", 0.3f, {}};
    const glm::vec4 bone{0.82f, 0.82f, 0.78f, 1}, shade{0.55f, 0.55f, 0.52f, 1};
    auto& p = k.parts;
    p.push_back(Leg("sol", -0.1f, 0, 0.8f, {0.12f, 0.12f}, bone));
    p.push_back(Leg("sag", 0.1f, 0, 0.8f, {0.12f, 0.12f}, bone));
    p.push_back({"kalca", {0, 0.84f, 0}, {0.36f, 0.1f, 0.14f}, shade});
    p.push_back({"omurga", {0, 1.1f, 0}, {0.08f, 0.45f, 0.08f}, bone});
    // Ribs at 1.08, 1.21 and 1.34, each 0.07 high, which leaves 0.06 open between them for the
    // spine to show through.
    for (int i = 0; i < 3; ++i)
        p.push_back({"kaburga " + std::to_string(i + 1), {0, 1.08f + 0.13f * static_cast<float>(i), 0.02f},
                     {0.44f, 0.07f, 0.16f}, bone});
    p.push_back({"kafa", {0, 1.66f, 0}, {0.44f, 0.44f, 0.44f}, bone});
    p.push_back({"kol sol", {-0.3f, 1.1f, 0}, {0.09f, 0.7f, 0.09f}, bone});
    p.push_back({"kol sag", {0.3f, 1.1f, 0}, {0.09f, 0.7f, 0.09f}, bone});
    Eyes(p, 0.1f, 1.7f, 0.225f, 0.11f, kBlack);
    p.push_back({"agiz", {0, 1.53f, 0.225f}, {0.22f, 0.04f, 0.04f}, kBlack});
    return k;
}

// The new object is hung under its parent before the caller sets its local position and scale, so
// those are in the parent's space.
SceneObject* Child(Runtime& rt, SceneObject& parent, const std::string& name) {
    SceneObject* o = rt.CreateTemplate(name);
    o->transform().SetParent(&parent.transform(), false);
    return o;
}

// Highest point above the ground. A leg counts by its hip, since its box hangs from there: the
// zombie's gives 0.78, where the centred sum would give 1.17. A Kind without parts gives 0.
float Top(const Kind& k) {
    float top = 0;
    for (const Part& p : k.parts) top = std::max(top, p.leg ? p.at.y : p.at.y + p.size.y * 0.5f);
    return top;
}

// Assembles one creature. Parts are measured from the ground but the root lies at mid-height, so
// feet moves each part down by half the height: in the lamb, 1.33 high, a part at 0.82 goes to
// 0.82 - 0.665 = 0.155. Controller, trigger and marker rely on the same shift; change it for one
// alone and they no longer line up.
SceneObject* Build(Runtime& rt, const Kind& k, SceneObject* meat) {
    SceneObject* t = rt.CreateTemplate(k.name);
    t->tag = k.tag;
    // A capsule cannot be lower than its two round ends together, hence the minimum of the
    // diameter plus 0.05.
    const float height = std::max(Top(k), 2 * k.radius + 0.05f);
    const float feet = -height * 0.5f;  // the object sits at the capsule's centre

    auto* cc = t->AddComponent<CharacterController>();
    cc->radius = k.radius;
    cc->height = height;
    // At most 0.3, and less for a creature under 1 high. The lowest model, the pig at 1.03, gives
    // 0.309 and is capped like the others.
    cc->stepOffset = std::min(0.3f, height * 0.3f);
    // Grows to the box around all parts, in the root's space. The reversed start values give way
    // to the first part, so the list must not be empty.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const Part& p : k.parts) {
        SceneObject* o = Child(rt, *t, p.name);
        glm::vec3 at = p.at + glm::vec3(0, feet, 0);
        o->transform().SetLocalPosition(at);
        o->transform().SetLocalScale(p.size);
        o->AddComponent<MeshHolder>()->sharedMesh = p.leg ? HangingBox() : CentredBox();
        o->AddComponent<Renderer>()->materials.push_back(Material{k.name + " " + p.name, p.color, {}});
        const glm::vec3 c = p.leg ? at - glm::vec3(0, p.size.y * 0.5f, 0) : at;
        lo = glm::min(lo, c - p.size * 0.5f);
        hi = glm::max(hi, c + p.size * 0.5f);
    }
    // The trigger is the body's box, a little wider: touching it provokes a hostile creature.
    // It stops short of the feet, so it does not sit in the ground's triangles at every step.
    auto* trigger = t->AddComponent<BoxCollider>();
    trigger->isTrigger = true;
    // Legs reach the ground, so the bottom becomes feet + 0.3. The top gets a margin of 0.1 and
    // stays at least 0.4 above the bottom, which keeps the height positive for a very flat model.
    // For the spider, with feet at -0.525, the box runs from -0.225 to 0.37 + 0.1 = 0.47.
    lo.y = std::max(lo.y, feet + 0.3f);
    hi.y = std::max(hi.y + 0.1f, lo.y + 0.4f);
    trigger->center = (lo + hi) * 0.5f;
    // The centre stays put, so the extra 0.2 adds 0.1 on each side. The height gets none, as hi.y
    // already holds its margin.
    trigger->size = glm::vec3(hi.x - lo.x + 0.2f, hi.y - lo.y, hi.z - lo.z + 0.2f);

    t->AddComponent<Animator>();
    auto* voice = t->AddComponent<AudioSource>();
    voice->clip = CreatureCall(k.call);
    voice->volume = 0.8f;
    voice->playOnEnable = true;
    voice->enabled = false;  // switched on once the creature has landed
    voice->maxDistance = 28;
    t->AddComponent<YaratikSesi>();

    SceneObject* marker = Child(rt, *t, "raypos");
    marker->transform().SetLocalPosition({0, feet + 0.3f, 0});

    auto* y = t->AddComponent<YaratikYonetimi>();
    // The same meat template goes to all nine, hostile ones included, so this field does not tell
    // which creatures drop it.
    y->düsürülecekitem = meat;
    y->raypos = marker;
    t->AddComponent<OyuncuTakipEt>();
    t->AddComponent<BacakSallama>();
    return t;
}

// Modelled around its own origin, so the positions of its pieces are used as they stand, without
// the shift that Build makes.
SceneObject* BuildMeat(Runtime& rt) {
    SceneObject* t = rt.CreateTemplate("Et");
    t->tag = "Et";
    auto* box = t->AddComponent<BoxCollider>();
    box->size = glm::vec3(0.7f);  // a little larger than the steak, for a finger
    box->isTrigger = true;        // floats where the creature fell, blocking no one
    const glm::vec4 meat{0.72f, 0.18f, 0.16f, 1}, fat{0.95f, 0.82f, 0.78f, 1}, bone{0.95f, 0.93f, 0.86f, 1};
    struct P {
        const char* n;
        glm::vec3 at, size;
        glm::vec4 c;
    };
    // The second piece lies over the steak's upper back edge, reaching y = 0.095 over a top at
    // 0.08. The third starts at x = 0.19, inside the steak's end at 0.21, and the last caps it.
    for (const P& p : {P{"et", {0, 0, 0}, {0.42f, 0.16f, 0.32f}, meat}, P{"yag", {0, 0.085f, -0.16f}, {0.42f, 0.02f, 0.02f}, fat},
                       P{"kemik", {0.3f, 0, 0}, {0.22f, 0.07f, 0.07f}, bone}, P{"kemik ucu", {0.42f, 0, 0}, {0.07f, 0.13f, 0.13f}, bone}}) {
        SceneObject* o = Child(rt, *t, p.n);
        o->transform().SetLocalPosition(p.at);
        o->transform().SetLocalScale(p.size);
        o->AddComponent<MeshHolder>()->sharedMesh = CentredBox();
        o->AddComponent<Renderer>()->materials.push_back(Material{std::string("Et ") + p.n, p.c, {}});
    }
    t->AddComponent<ItemYonetimi>();
    return t;
}

}  // namespace

// The meat must come first, as Build stores its pointer. A second call makes a second set of
// templates; only the box meshes are shared.
CreatureTemplates MakeCreatureTemplates(Runtime& rt) {
    CreatureTemplates c;
    c.et = BuildMeat(rt);
    c.kuzu = Build(rt, Lamb(), c.et);
    c.kurt = Build(rt, Wolf(), c.et);
    c.zombi = Build(rt, Zombie(), c.et);
    c.inek = Build(rt, Cow(), c.et);
    c.örümcek = Build(rt, Spider(), c.et);
    c.domuz = Build(rt, Pig(), c.et);
    c.keci = Build(rt, Goat(), c.et);
    c.tavuk = Build(rt, Chicken(), c.et);
    c.iskelet = Build(rt, Skeleton(), c.et);
    return c;
}

// The templates are made before the check, so after the logged error the caller still gets a full
// set, just not tied to a player. The meat has no field here: the creatures carry it.
CreatureTemplates AddCreatureTemplates(Runtime& rt, SceneObject& playerTemplate) {
    CreatureTemplates c = MakeCreatureTemplates(rt);
    auto* m = playerTemplate.GetComponent<MobilePlayerMovement>();
    if (!m) {
        Log::Error("AddCreatureTemplates: \"" + playerTemplate.name + "\" has no MobilePlayerMovement; no creatures will spawn");
        return c;
    }
    m->kuzu = c.kuzu;
    m->kurt = c.kurt;
    m->zombi = c.zombi;
    m->inek = c.inek;
    m->örümcek = c.örümcek;
    m->domuz = c.domuz;
    m->keci = c.keci;
    m->tavuk = c.tavuk;
    m->iskelet = c.iskelet;
    return c;
}

}  // namespace kv
