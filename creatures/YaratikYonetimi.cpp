#include "creatures/YaratikYonetimi.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/Engine.h"
#include "core/SolidCells.h"
#include "creatures/OyuncuTakipEt.h"
#include "creatures/PlayerLookup.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "player/PlayerSystem.h"

namespace kv {
namespace {

// Searches depth first and returns the first match; the root's own name is not tested.
SceneObject* ChildNamed(const SceneObject& root, const std::string& name) {
    for (Transform* c : root.transform().Children()) {
        if (c->Object().name == name) return &c->Object();
        if (SceneObject* deeper = ChildNamed(c->Object(), name)) return deeper;
    }
    return nullptr;
}

}  // namespace

void YaratikYonetimi::RegisterOperations(Operations<YaratikYonetimi>& ops) {
    ops.Add("Zipla", &YaratikYonetimi::Zipla);
    // Zipla schedules this operation by its name, so the two strings have to stay the same.
    ops.Add("HasarBitir", &YaratikYonetimi::HasarBitir);
    ops.Add("HasarVer", &YaratikYonetimi::HasarVer);
    ops.Add("KacisSuresiSifirla", &YaratikYonetimi::KacisSuresiSifirla);
    ops.Add("ItemDusur", &YaratikYonetimi::ItemDusur);
    ops.Add("KontrolEt", &YaratikYonetimi::KontrolEt);
    ops.Add("Hareket", &YaratikYonetimi::Hareket);
}

void YaratikYonetimi::OnCreate() {
    // A copy still points at the template's marker: take its own child of the same name.
    if (raypos && raypos->IsTemplate()) raypos = ChildNamed(Object(), raypos->name);
}

void YaratikYonetimi::OnStart() {
    kontrol = Object().GetComponent<CharacterController>();
    player = FindPlayerObject();
    takipet = Object().GetComponent<OyuncuTakipEt>();
    // The chase stays off until a hit or the player's touch sets saldir.
    if (takipet) takipet->enabled = false;
    _anim = Object().GetComponent<Animator>();
    voice_ = Object().GetComponent<AudioSource>();
    parts_.clear();
    // The colours are recorded once, before any flash, so overlapping hits cannot make the flash
    // colour the one restored.
    for (Renderer* r : Object().GetComponentsInChildren<Renderer>())
        parts_.push_back({r, r->materials.empty() ? glm::vec4(1) : r->materials[0].color});
    shown_ = true;
    // One disabled renderer makes shown_ false, so the first grounded step switches them all on.
    for (const Part& p : parts_) shown_ = shown_ && p.renderer->enabled;

    if (Hostile()) {
        can = kHostileHealth;
        itemdüsür = false;
    } else if (Tame()) {
        can = kTameHealth;
        itemdüsür = true;
    }
}

PlayerSystem* YaratikYonetimi::Stats() const { return FindPlayerStats(player.Get()); }

void YaratikYonetimi::ShowModel(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    for (const Part& p : parts_) p.renderer->enabled = shown;
}

void YaratikYonetimi::OnFixedStep() {
    if (dead_) return;  // destroyed: it leaves at the end of this frame
    if (kontrol && kontrol->isGrounded()) {
        ShowModel(true);
        if (voice_) voice_->enabled = true;
    }
    if (can < 1) {
        Die();
        return;
    }
    Hareket();
    if (saldir && takipet) takipet->enabled = true;
    const glm::vec3 p = transform().position();
    if (p.y < kRescueBelow) {
        transform().SetPosition({p.x, kRescueTo, p.z});
        ShowModel(false);
        climbed_ = false;
    }
    if (kact) KontrolEt();
    if (kac != 0) transform().SetLocalEulerAngles({0, 0, 0});
    StandOnGround();
}

bool YaratikYonetimi::Grounded() const { return kontrol && kontrol->isGrounded(); }

bool YaratikYonetimi::StandingStill() const {
    return kacissüresi <= 0 && !saldir && !(takipet && takipet->enabled);
}

// Whether a solid cell (or one not loaded yet, which may be) lies just under the body's feet
// anywhere under its round bottom.
bool YaratikYonetimi::Supported(glm::vec3 at) const {
    const float feet = at.y + kontrol->center.y - kontrol->height * 0.5f;
    const float below = feet - kLandingProbe * Engine::ChunkScale.y;
    const float r = kontrol->radius * 0.95f, d = r * 0.7071f;
    const glm::vec2 around[] = {{0, 0}, {r, 0}, {-r, 0}, {0, r}, {0, -r}, {d, d}, {d, -d}, {-d, d}, {-d, -d}};
    for (glm::vec2 o : around)
        if (CellAt({at.x + o.x, below, at.z + o.y}) != CellKind::Free) return true;
    return false;
}

// Puts its feet just above `floor` and lets it land there.
void YaratikYonetimi::PutOn(float floor) {
    const glm::vec3 p = transform().position();
    const float feetToOrigin = kontrol->height * 0.5f - kontrol->center.y + kontrol->skinWidth;
    transform().SetPosition({p.x, floor + feetToOrigin + 0.5f * kLandingProbe, p.z});
    kontrol->Move({0, -kLandingProbe, 0});
    climbed_ = false;
}

void YaratikYonetimi::StandOnGround() {
    if (!kontrol || !kontrol->Participates()) return;
    const glm::vec3 p = transform().position();
    // Standing where it stood at the last look, it is looked at again only now and then (for
    // blocks placed on it or ground dug away from under it).
    if (p == restingAt_ && Grounded() && ++sinceSupportCheck_ < kSupportCheckSteps) return;
    sinceSupportCheck_ = 0;
    if (CellAt(p) == CellKind::Solid) {
        // Buried: it fell into ground whose collider was not made yet, or a block was put on it.
        const int room = std::max(1, static_cast<int>(std::ceil(kontrol->height / Engine::ChunkScale.y - 1e-3f)));
        const FloorSearch floor = FreeFloorAbove(p, room);
        if (!floor.found()) {
            restingAt_ = glm::vec3(std::numeric_limits<float>::quiet_NaN());  // looked at every step until then
            return;
        }
        PutOn(floor.y);
    } else if (StandingStill() && !climbed_ && (!Grounded() || !Supported(p))) {
        // Nothing moves it and nothing holds it; one its own climb left in the air stays there,
        // as its climb rules have it.
        const FloorSearch floor = FloorBelow(p);
        if (floor.found()) PutOn(floor.y);
    }
    restingAt_ = transform().position();
}

// dead_ is set first because the object stays until the end of the frame and further fixed steps
// may still come. The meat and the sound both use the creature's position.
void YaratikYonetimi::Die() {
    dead_ = true;
    ItemDusur();
    Audio::PlayCue(kDeathCue, transform().position());
    Destroy(&Object());
    if (PlayerSystem* s = Stats()) s->TecrübeKazan(kKillExperience);
}

void YaratikYonetimi::Hareket() {
    glm::vec3 v(0, 0, kac);
    kacissüresi -= static_cast<float>(Time::fixedStep);
    if (kacissüresi > 0) {
        if (kontrol && kontrol->isGrounded()) {
            v = transform().TransformDirection(v);
            // It turns towards v about its upright axis only: looking at a point near the world
            // origin from any height would tip it onto its nose or its back.
            transform().LookAt({v.x, transform().position().y, v.z});
        }
        if (kontrol) {
            kontrol->Move({v.x, v.y - kFallPerStep, v.z});
            if (kontrol->isGrounded()) climbed_ = false;
        }
        if (_anim) {
            if (kac > 0) {
                _anim->SetBool("Kosu", true);
            } else {
                _anim->SetBool("Kosu", false);
                _anim->SetBool("Zipla", false);
            }
        }
    } else {
        kac = 0;
        if (_anim) {
            _anim->SetBool("Kosu", false);
            _anim->SetBool("Zipla", false);
        }
    }
}

bool YaratikYonetimi::RayHitsOther(glm::vec3 direction, float length) const {
    const std::optional<RaycastHit> hit = Physics::Raycast(transform().position(), direction, length);
    // Names are compared, not objects, so other creatures with the same name do not count as
    // obstacles either.
    return hit && hit->object && hit->object->name != Object().name;
}

void YaratikYonetimi::Lift(float units) {
    // 0.2 of the way to a point five times as high lifts by the units asked for.
    const glm::vec3 p = transform().position();
    transform().SetPosition(glm::mix(p, p + glm::vec3(0, 5 * units, 0), 0.2f));
    climbed_ = true;
}

void YaratikYonetimi::KontrolEt() {
    if (RayHitsOther(transform().forward(), kObstacleRay)) Lift(kObstacleLift);
    const std::string& name = Object().name;
    // Only these two clones use the second ray, cast from the marker. Both rays can hit in one
    // step, and the lifts then add up.
    if ((name == "Cow(Clone)" || name == "Sheep(Clone)") && raypos &&
        RayHitsOther(raypos->transform().forward(), kStepUpRay))
        Lift(kStepUpLift);
}

// Hostile creatures are set to attack, tame ones get a forward speed and obstacle checks. One that
// is neither just loses health.
void YaratikYonetimi::HasarAl(int amount) {
    can -= amount;
    if (Hostile()) {
        saldir = true;
    } else if (Tame()) {
        kac = kFleeSpeed;
        kact = true;
    }
}

void YaratikYonetimi::Zipla() {
    for (const Part& p : parts_)
        if (!p.renderer->materials.empty()) p.renderer->materials[0].color = kFlashColor;
    Audio::PlayCue(kHitCue, transform().position());
    CallLater("HasarBitir", kFlashSeconds);
}

void YaratikYonetimi::HasarBitir() {
    for (const Part& p : parts_)
        if (!p.renderer->materials.empty()) p.renderer->materials[0].color = p.color;
}

void YaratikYonetimi::HasarVer() {
    if (PlayerSystem* s = Stats()) s->HasarAl(kAttackDamage);
}

void YaratikYonetimi::ItemDusur() {
    if (!itemdüsür) return;
    // Without a template the drop is logged and skipped, and Die still goes on to remove the
    // creature.
    if (!düsürülecekitem) {
        Log::Error("Creature \"" + Object().name + "\" has no meat template to drop");
        return;
    }
    const glm::vec3 p = transform().position();
    // glm::quat takes w first, so this is the identity: the meat appears unrotated.
    Clone(*düsürülecekitem, p + glm::vec3(0, kDropHeight, 0), glm::quat(1, 0, 0, 0));
}

void YaratikYonetimi::OnTriggerEntered(Collider& other) {
    if (other.Object().tag == kPlayerTag && Hostile()) {
        saldir = true;
        // Starts the chase at once, without waiting for the next fixed step; saldir then keeps it
        // on. Tame creatures ignore the touch.
        if (takipet) takipet->enabled = true;
    }
}

}  // namespace kv
