#include "player/MobilePlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "content/storage/ChunkDataFiles.h"
#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"
#include "platform/Camera.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/FirstPersonMotor.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Widgets.h"
#include "player/MouseLook.h"

namespace kv {
namespace {

Button* ButtonTagged(const std::string& tag) {
    SceneObject* o = FindWithTag(tag);
    return o ? o->GetComponent<Button>() : nullptr;
}

void SetShown(Component* c, bool shown) {
    if (c) c->Object().SetActive(shown);
}

enum class Cell { Free, Solid, Unknown };

// What the voxel world holds at a world position, as far as a body standing there is concerned.
Cell CellAt(glm::vec3 p) {
    const Index ci = Engine::PositionToChunkIndex(p);
    Chunk* c = ChunkManager::GetChunkComponent(ci);
    if (!c) return std::abs(ci.y) > Engine::HeightRange ? Cell::Free : Cell::Unknown;  // above the world
    if (!c->VoxelsDone) return Cell::Unknown;
    const std::uint16_t id = c->GetVoxel(c->PositionToVoxelIndex(p));
    if (id == Chunk::kNotLoaded) return Cell::Unknown;
    if (id == 0 || id >= Engine::Blocks.size() || !Engine::Blocks[id]) return Cell::Free;  // bad ids mesh as air
    const Voxel* type = Engine::GetVoxelType(id);
    return type && type->VColliderType != ColliderType::none ? Cell::Solid : Cell::Free;
}

}  // namespace

void MobilePlayerMovement::RegisterOperations(Operations<MobilePlayerMovement>& ops) {
    ops.Add("Yukari", &MobilePlayerMovement::Yukari);
    ops.Add("YukariFalse", &MobilePlayerMovement::YukariFalse);
    ops.Add("Asagi", &MobilePlayerMovement::Asagi);
    ops.Add("AsagiFalse", &MobilePlayerMovement::AsagiFalse);
    ops.Add("Jump", &MobilePlayerMovement::Jump);
    ops.Add("ziplatemizle", &MobilePlayerMovement::ziplatemizle);
    ops.Add("Ac", &MobilePlayerMovement::Ac);
    ops.Add("Basla", &MobilePlayerMovement::Basla);
    ops.Add("SaveIt", &MobilePlayerMovement::SaveIt);
    ops.Add("CloseText", &MobilePlayerMovement::CloseText);
}

void MobilePlayerMovement::UseDefaultWorldIfNoneChosen() {
    const std::string& name = Engine::WorldName;
    if (name.find_first_not_of(" \t\r\n") != std::string::npos) return;
    Log::Info("No world chosen; opening \"" + kDefaultWorld + "\"");
    Engine::SetWorldName(kDefaultWorld);
    if (Engine::EngineInstance) Engine::EngineInstance->lWorldName = kDefaultWorld;
}

void MobilePlayerMovement::OnCreate() {
    UseDefaultWorldIfNoneChosen();
    cam = Camera::main ? &Camera::main->Object() : nullptr;
    panel = FindWithTag("Loading");
    ch = Object().GetComponent<FirstPersonMotor>();
    jump = ButtonTagged("Jump");
    yukari = ButtonTagged("Yukari");
    asagi = ButtonTagged("Asagi");
    // A copy of the player template still points at the template's controller.
    if (!cont || &cont->Object() != &Object()) cont = Object().GetComponent<CharacterController>();
}

void MobilePlayerMovement::OnStart() {
    Time::vSync = true;
    Time::targetFrameRate = 60;
    ch = Object().GetComponent<FirstPersonMotor>();

    glm::vec3 stored(Prefs::GetFloat("PX"), Prefs::GetFloat("PY"), Prefs::GetFloat("PZ"));
    if (stored.x == 0 && stored.y == 0 && stored.z == 0) {
        stored = transform().position() + kFirstRunOffset;
        Prefs::SetFloat("PX", stored.x);
        Prefs::SetFloat("PY", stored.y);
        Prefs::SetFloat("PZ", stored.z);
    }
    transform().SetPosition(stored + glm::vec3(0, kStartLift, 0));
    YaratikDogma(kCreaturesPerSpawn);
}

bool MobilePlayerMovement::FlyMode() const {
    const MouseLook* look = cam ? cam->GetComponent<MouseLook>() : nullptr;
    return look && look->flymode;
}

void MobilePlayerMovement::OnFrame() {
    if (FlyMode())
        Fly();
    else
        Walk();
}

void MobilePlayerMovement::FaceCameraYaw() {
    const Transform* view = Camera::main ? &Camera::main->transform() : (cam ? &cam->transform() : nullptr);
    if (view) transform().SetEulerAngles({0, view->eulerAngles().y, 0});
}

void MobilePlayerMovement::Walk() {
    SetShown(jump, true);
    if (ch) ch->enabled = true;
    SetShown(yukari, false);
    SetShown(asagi, false);

    h = Input::Axis("Horizontal");
    v = Input::Axis("Vertical");
    const float dt = static_cast<float>(Time::frameTime);
    vel = glm::vec3(h, 0, v) * dt * harekethiz;
    FaceCameraYaw();
    if (cont && cont->isGrounded()) {
        if (panel) panel->SetActive(false);
        if (cont->enabled) landed_ = true;
    }
    if (ch && ch->inputJump)
        yVel = 0;
    else
        yVel -= kPushGrowth * dt;

    glm::vec3 move = transform().TransformDirection(vel);
    move.y = yVel;
    if (cont) cont->Move(move);
    Basla();

    const glm::vec3 p = transform().position();
    if (p.y < kFallLimit) transform().SetPosition({p.x + 5, 75, p.z + 5});
}

void MobilePlayerMovement::Fly() {
    SetShown(jump, false);
    if (ch) ch->enabled = false;
    SetShown(yukari, true);
    SetShown(asagi, true);

    h = Input::Axis("Horizontal");
    v = Input::Axis("Vertical");
    vel = glm::vec3(h, 0, v) * static_cast<float>(Time::frameTime) * kFlySpeed;
    FaceCameraYaw();
    if (cont) cont->Move(transform().TransformDirection(vel));

    glm::vec3 p = transform().position();
    if (asagibasti && p.y > carpmay) p.y -= kFlyStep;
    if (up && p.y < kFlyCeiling) p.y += kFlyStep;
    if (p != transform().position()) transform().SetPosition(p);
}

// A start inside the ground (a stored position from another landscape, or the first-run spot
// under a hill): the probe's ray starts inside the ground and sees nothing, so the controller
// would never be enabled. Lift the player above the column's surface instead; true while the
// player is inside the ground (lifted now, or waiting for the column's chunks to load).
bool MobilePlayerMovement::LiftOutOfGround() {
    const glm::vec3 p = transform().position();
    if (CellAt(p) != Cell::Solid) return false;
    const Chunk* c = ChunkManager::GetChunkComponent(Engine::PositionToChunkIndex(p));
    const float step = Engine::ChunkScale.y;
    glm::vec3 cell = c->VoxelIndexToPosition(c->PositionToVoxelIndex(p));
    cell.x = p.x, cell.z = p.z;
    const int limit = (2 * Engine::HeightRange + 3) * std::max(Engine::ChunkSideLength, 1);
    for (int i = 0; i < limit; ++i) {
        cell.y += step;
        const Cell state = CellAt(cell);
        if (state == Cell::Unknown) return true;  // the column above is not loaded yet
        if (state == Cell::Solid) continue;
        const float feet = cell.y - 0.5f * step;
        const float feetToOrigin = cont ? cont->height * 0.5f - cont->center.y + cont->skinWidth : 1.0f;
        const glm::vec3 to(p.x, feet + feetToOrigin + kStartLift, p.z);
        Log::Info("Player started inside the ground at y " + std::to_string(p.y) + "; lifted to y " +
                  std::to_string(to.y));
        transform().SetPosition(to);
        return true;
    }
    return true;
}

void MobilePlayerMovement::Basla() {
    if (!landed_ && LiftOutOfGround()) return;
    if (Physics::Raycast(transform().position(), -transform().up())) CallLater("Ac", kGroundDelay);
}

void MobilePlayerMovement::OnAfterFrame() {
    if (auto hit = Physics::Raycast(transform().position(), -transform().up())) carpmay = hit->point.y;
}

void MobilePlayerMovement::OnFixedStep() {
    const glm::vec3 p = transform().position();
    if (glm::distance(ilkpos, p) > kSpawnDistance) {
        ilkpos = p;
        YaratikDogma(kCreaturesPerSpawn);
    }
}

void MobilePlayerMovement::Ac() {
    if (cont) cont->enabled = true;
}

void MobilePlayerMovement::Jump() {
    if (ch) ch->inputJump = true;
    CallLater("ziplatemizle", kJumpHold);
}

void MobilePlayerMovement::ziplatemizle() {
    if (ch) ch->inputJump = false;
}

void MobilePlayerMovement::SaveIt() {
    Engine::SaveWorld();
    // The message says what happened: a save that could not write the world never claims it did.
    const bool saved = ChunkDataFiles::SaveAllChunksInstant();
    if (savesucces) {
        savesucces->Object().SetActive(true);
        savesucces->text = saved ? kSavedText : kNotSavedText;
    }
    CallLater("CloseText", kSaveTextTime);
}

void MobilePlayerMovement::CloseText() {
    if (savesucces) savesucces->Object().SetActive(false);
}

namespace {

// One row of the spawn wave: which template, the offset ranges (upper bound left out) and the
// yaw set once the whole wave exists.
struct WaveRow {
    SceneObject* MobilePlayerMovement::*field;
    const char* name;
    int xFrom, xTo, zFrom, zTo;
    bool turned;
    float yaw;
};

constexpr WaveRow kWave[] = {
    {&MobilePlayerMovement::kuzu, "kuzu", -100, 50, -100, 30, true, 90},
    {&MobilePlayerMovement::kurt, "kurt", -100, 50, -100, 30, false, 0},
    {&MobilePlayerMovement::zombi, "zombi", -100, 50, -100, 30, true, 180},
    {&MobilePlayerMovement::inek, "inek", -100, 50, -100, 30, true, -90},
    {&MobilePlayerMovement::domuz, "domuz", -100, 60, -100, 30, true, -45},
    {&MobilePlayerMovement::keci, "keci", -100, 30, -100, 30, true, 180},
    {&MobilePlayerMovement::tavuk, "tavuk", -100, 60, -100, 30, true, 90},
    {&MobilePlayerMovement::iskelet, "iskelet", -100, 60, -100, 30, true, 90},
};

}  // namespace

void MobilePlayerMovement::YaratikDogma(int dogmasayi) {
    ++dogmaCagrisi;
    if (dogmasayi <= 0) return;
    std::string missing;
    for (const WaveRow& row : kWave)
        if (!(this->*row.field)) missing += std::string(missing.empty() ? "" : ", ") + row.name;
    if (!missing.empty())
        Log::Error("MobilePlayerMovement.YaratikDogma: no creature template in " + missing + "; those rows are skipped");

    std::vector<std::pair<SceneObject*, const WaveRow*>> wave;
    for (int n = 0; n < dogmasayi; ++n) {
        wave.clear();
        for (const WaveRow& row : kWave) {
            SceneObject* t = this->*row.field;
            if (!t) continue;
            const glm::vec3 p = transform().position();
            const int dx = Random::Range(row.xFrom, row.xTo);
            const int dz = Random::Range(row.zFrom, row.zTo);
            const glm::vec3 at(p.x + static_cast<float>(dx), p.y + kCreatureHeight, p.z + static_cast<float>(dz));
            wave.emplace_back(Clone(*t, at, glm::quat(1, 0, 0, 0)), &row);
        }
        for (auto& [copy, row] : wave)
            if (row->turned) copy->transform().SetLocalEulerAngles({0, row->yaw, 0});
        doganYaratik += static_cast<int>(wave.size());
    }
}

}  // namespace kv
