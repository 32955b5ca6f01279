/*
 * Moves the player on foot or in flight, brings it into the world at the start, and spawns
 * creatures around it. OnCreate finds the parts and OnStart sets the position; from then on
 * OnFrame runs Walk or Fly, depending on the camera's MouseLook. While walking, Basla lifts a
 * player stuck in the ground and enables the controller through a delayed Ac once there is ground
 * below. OnAfterFrame measures the ground height that bounds the descent in Fly, and OnFixedStep
 * spawns a new wave when the player has gone far enough.
 */
#include "player/MobilePlayerMovement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "content/storage/ChunkDataFiles.h"
#include "core/Engine.h"
#include "core/SolidCells.h"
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

// Hides or shows the whole object the component sits on; a missing component is skipped, so
// callers need no check.
void SetShown(Component* c, bool shown) {
    if (c) c->Object().SetActive(shown);
}

}  // namespace

// The names given to CallLater in this code ("Ac", "ziplatemizle", "CloseText") are among these,
// so a rename has to be made in both places.
void MobilePlayerMovement::RegisterOperations(Operations<MobilePlayerMovement>& ops) {
    ops.Add("Yukari", &MobilePlayerMovement::Yukari);
    ops.Add("YukariFalse", &MobilePlayerMovement::YukariFalse);
    ops.Add("Asagi", &MobilePlayerMovement::Asagi);
    ops.Add("AsagiFalse", &MobilePlayerMovement::AsagiFalse);
    ops.Add("Jump", &MobilePlayerMovement::Jump);
    ops.Add("JumpHold", &MobilePlayerMovement::JumpHold);
    ops.Add("JumpRelease", &MobilePlayerMovement::JumpRelease);
    ops.Add("AutoStep", &MobilePlayerMovement::AutoStep);
    ops.Add("ziplatemizle", &MobilePlayerMovement::ziplatemizle);
    ops.Add("Ac", &MobilePlayerMovement::Ac);
    ops.Add("Basla", &MobilePlayerMovement::Basla);
    ops.Add("SaveIt", &MobilePlayerMovement::SaveIt);
    ops.Add("CloseText", &MobilePlayerMovement::CloseText);
}

void MobilePlayerMovement::UseDefaultWorldIfNoneChosen() {
    const std::string& name = Engine::WorldName;
    // A name made only of spaces, tabs or line breaks counts as no name.
    if (name.find_first_not_of(" \t\r\n") != std::string::npos) return;
    Log::Info("No world chosen; opening \"" + kDefaultWorld + "\"");
    Engine::SetWorldName(kDefaultWorld);
    // An engine that already exists holds its own copy of the name, which has to match the static
    // one.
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
    autoStep = StoredAutoStep();

    glm::vec3 stored(Prefs::GetFloat("PX"), Prefs::GetFloat("PY"), Prefs::GetFloat("PZ"));
    // Exactly (0, 0, 0) means that no position is stored. The first-run spot is then saved without
    // kStartLift, so the lift added below does not pile up in the stored value.
    if (stored.x == 0 && stored.y == 0 && stored.z == 0) {
        stored = transform().position() + kFirstRunOffset;
        Prefs::SetFloat("PX", stored.x);
        Prefs::SetFloat("PY", stored.y);
        Prefs::SetFloat("PZ", stored.z);
    }
    transform().SetPosition(stored + glm::vec3(0, kStartLift, 0));
    YaratikDogma(kCreaturesPerSpawn);
}

// False when there was no main camera at OnCreate or it has no MouseLook, so walking is the
// fallback.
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

// Takes only the yaw, so looking up or down does not tilt the body or the movement. Walk and Fly
// call it before TransformDirection, which makes the input axes relative to the view.
void MobilePlayerMovement::FaceCameraYaw() {
    const Transform* view = Camera::main ? &Camera::main->transform() : (cam ? &cam->transform() : nullptr);
    if (view) transform().SetEulerAngles({0, view->eulerAngles().y, 0});
}

bool MobilePlayerMovement::StoredAutoStep() { return Prefs::GetInt(kAutoStepKey, 1) != 0; }

// Only walking steps up a whole block; flying keeps the controller's own step.
void MobilePlayerMovement::UseStepHeight(bool walking) {
    if (!cont) return;
    // A negative value means the controller's own step has not been read yet. It must be read
    // before the first write below, or the raised height would be taken for the original.
    if (ownStepOffset_ < 0) ownStepOffset_ = cont->stepOffset;
    // The max keeps a controller whose own step is already higher from being lowered by auto step.
    cont->stepOffset = walking && autoStep ? std::max(kAutoStepHeight, ownStepOffset_) : ownStepOffset_;
}

// The view drops back by what the body stepped up and rises after it over kStepEaseSeconds.
void MobilePlayerMovement::EaseView(float dt, float steppedUp) {
    // The lag shrinks at a steady rate, set so that it reaches zero after kStepEaseSeconds. A step
    // of 1 taken while 0.4 is left makes a lag of 1.4 and a new rate for it; the cap of two auto
    // steps limits how far a quick climb can drop the view.
    viewLag_ = std::max(0.0f, viewLag_ - viewEaseRate_ * dt);
    if (steppedUp > kUnseenStep) {
        viewLag_ = std::min(viewLag_ + steppedUp, 2 * kAutoStepHeight);
        viewEaseRate_ = viewLag_ / kStepEaseSeconds;
    }
}

void MobilePlayerMovement::Walk() {
    SetShown(jump, true);
    if (ch) ch->enabled = true;
    SetShown(yukari, false);
    SetShown(asagi, false);
    UseStepHeight(true);

    h = Input::Axis("Horizontal");
    v = Input::Axis("Vertical");
    const float dt = static_cast<float>(Time::frameTime);
    // This is the distance for this frame, not a speed: input times frame time times harekethiz.
    vel = glm::vec3(h, 0, v) * dt * harekethiz;
    FaceCameraYaw();
    if (cont && cont->isGrounded()) {
        if (panel) panel->SetActive(false);
        // A disabled controller does not count as landed, so Basla goes on checking for a start
        // inside the ground until a real landing.
        if (cont->enabled) landed_ = true;
    }
    if (ch) {
        // A held jump raises the flag again once it was cleared; the motor jumps at each landing.
        if (jumpHeld && !ch->inputJump) Jump();
        ch->holdJump = jumpHeld;
    }
    // While the jump flag is up the downward push is zero, so it does not work against the motor's
    // jump.
    if (ch && ch->inputJump)
        yVel = 0;
    else
        yVel -= kPushGrowth * dt;

    glm::vec3 move = transform().TransformDirection(vel);
    // Set after the turn into world space, so the push is always along the world's y axis.
    move.y = yVel;
    if (cont) cont->Move(move);
    // Has to follow Move, which is what performs the step that lastStepUp reports.
    EaseView(dt, cont ? cont->lastStepUp() : 0);
    Basla();

    const glm::vec3 p = transform().position();
    // A player who has dropped below kFallLimit is put back at height 75, moved 5 along x and z
    // away from the column it fell through.
    if (p.y < kFallLimit) transform().SetPosition({p.x + 5, 75, p.z + 5});
}

void MobilePlayerMovement::Fly() {
    SetShown(jump, false);
    // The motor is switched off for flight, and Walk switches it on again. The jump button and the
    // two fly buttons swap in the same way.
    if (ch) ch->enabled = false;
    SetShown(yukari, true);
    SetShown(asagi, true);

    UseStepHeight(false);

    h = Input::Axis("Horizontal");
    v = Input::Axis("Vertical");
    vel = glm::vec3(h, 0, v) * static_cast<float>(Time::frameTime) * kFlySpeed;
    FaceCameraYaw();
    if (cont) cont->Move(transform().TransformDirection(vel));
    // No step up is passed, but the call is still needed so that a lag left from walking fades out
    // in the air.
    EaseView(static_cast<float>(Time::frameTime), 0);

    glm::vec3 p = transform().position();
    // carpmay is the ground height last found under the player. It is compared before the step, so
    // the descent can end up to one kFlyStep below it; the ceiling works the same way.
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
    if (CellAt(p) != CellKind::Solid) return false;
    const FloorSearch floor = FreeFloorAbove(p);
    if (!floor.found()) return true;  // the column above is not loaded yet
    // Distance from the feet to the object's origin. A height of 2 with centre y 0 and a skin of
    // 0.08 gives 1.08; without a controller 1 is used.
    const float feetToOrigin = cont ? cont->height * 0.5f - cont->center.y + cont->skinWidth : 1.0f;
    const glm::vec3 to(p.x, floor.y + feetToOrigin + kStartLift, p.z);
    Log::Info("Player started inside the ground at y " + std::to_string(p.y) + "; lifted to y " +
              std::to_string(to.y));
    transform().SetPosition(to);
    return true;
}

void MobilePlayerMovement::Basla() {
    // Once the player has landed, the ground check is skipped for good. Until then a true result
    // means lifted or still waiting for chunks, and the ray is left for a later frame.
    if (!landed_ && LiftOutOfGround()) return;
    // Walk comes here every frame, so Ac may be asked for many times; it only sets a flag, and
    // repeats change nothing. The delay gives the controller kGroundDelay before it is enabled.
    if (Physics::Raycast(transform().position(), -transform().up())) CallLater("Ac", kGroundDelay);
}

void MobilePlayerMovement::OnAfterFrame() {
    // When the ray hits nothing, carpmay keeps its last value.
    if (auto hit = Physics::Raycast(transform().position(), -transform().up())) carpmay = hit->point.y;
}

void MobilePlayerMovement::OnFixedStep() {
    const glm::vec3 p = transform().position();
    // ilkpos is where the last such wave was triggered. It moves along with each wave, so the next
    // one needs another kSpawnDistance of straight-line distance from there.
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
    // The flag is cleared after kJumpHold. Walk raises it again through Jump while jumpHeld is
    // set, which is how a held button keeps jumping.
    CallLater("ziplatemizle", kJumpHold);
}

void MobilePlayerMovement::JumpHold() {
    Jump();
    jumpHeld = true;
}

// Leaves inputJump alone: a jump already asked for is ended by the pending ziplatemizle.
void MobilePlayerMovement::JumpRelease() {
    jumpHeld = false;
    if (ch) ch->holdJump = false;
}

// The new value is stored for the next start, and reaches the controller when Walk next calls
// UseStepHeight.
void MobilePlayerMovement::AutoStep() {
    autoStep = !autoStep;
    Prefs::SetInt(kAutoStepKey, autoStep ? 1 : 0);
    Log::Info(autoStep ? "Auto step on" : "Auto step off");
}

void MobilePlayerMovement::ziplatemizle() {
    if (ch) ch->inputJump = false;
}

void MobilePlayerMovement::SaveIt() {
    Engine::SaveWorld();
    // The message says what happened: a save that could not write the world never claims it did.
    const bool saved = ChunkDataFiles::SaveAllChunksInstant();
    // The saves above run even when there is no text object to report them.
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
    // A pointer to member lets one table serve every player object; the template is read through
    // this when a wave is made.
    SceneObject* MobilePlayerMovement::*field;
    const char* name;
    // With the upper bound left out, -100 to 50 gives offsets from -100 to 49.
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
    // Counts every call, including those that return at once because nothing was asked for.
    ++dogmaCagrisi;
    if (dogmasayi <= 0) return;
    std::string missing;
    for (const WaveRow& row : kWave)
        if (!(this->*row.field)) missing += std::string(missing.empty() ? "" : ", ") + row.name;
    if (!missing.empty())
        Log::Error("MobilePlayerMovement.YaratikDogma: no creature template in " + missing + "; those rows are skipped");

    std::vector<std::pair<SceneObject*, const WaveRow*>> wave;
    // Each pass makes one creature per row that has a template, so with all eight set a dogmasayi
    // of 2 gives 16.
    for (int n = 0; n < dogmasayi; ++n) {
        // Emptied each pass, so that the turning and the count below cover only this pass's
        // creatures.
        wave.clear();
        for (const WaveRow& row : kWave) {
            SceneObject* t = this->*row.field;
            if (!t) continue;
            const glm::vec3 p = transform().position();
            const int dx = Random::Range(row.xFrom, row.xTo);
            const int dz = Random::Range(row.zFrom, row.zTo);
            // The height is taken from the player, not from the ground at the new spot.
            const glm::vec3 at(p.x + static_cast<float>(dx), p.y + kCreatureHeight, p.z + static_cast<float>(dz));
            wave.emplace_back(Clone(*t, at, glm::quat(1, 0, 0, 0)), &row);
        }
        for (auto& [copy, row] : wave)
            if (row->turned) copy->transform().SetLocalEulerAngles({0, row->yaw, 0});
        // A running total over all waves; skipped rows are not in it.
        doganYaratik += static_cast<int>(wave.size());
    }
}

}  // namespace kv
