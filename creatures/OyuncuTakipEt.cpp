#include "creatures/OyuncuTakipEt.h"

#include <optional>

#include "creatures/PlayerLookup.h"
#include "creatures/YaratikYonetimi.h"
#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/Time.h"
#include "platform/audio/Audio.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "player/PlayerSystem.h"

namespace kv {

void OyuncuTakipEt::OnStart() {
    player = FindPlayerObject();
    cont = Object().GetComponent<CharacterController>();
    _anim = Object().GetComponent<Animator>();
    creature_ = Object().GetComponent<YaratikYonetimi>();
}

void OyuncuTakipEt::OnFrame() {
    SceneObject* target = player.Get();
    if (!target) return;
    const float dt = static_cast<float>(Time::frameTime);
    saldirisure -= dt;
    const glm::vec3 goal = target->transform().position();
    const glm::vec3 offset = goal - transform().position();
    const glm::vec3 step = offset * dt * kSpeedFactor;
    const float d = glm::length(offset);
    if (d > kStopDistance) {
        if (cont) cont->Move(step);
        const glm::vec3 at = transform().position();
        transform().LookAt({goal.x, at.y, goal.z});
        if (_anim) _anim->SetBool("Kosu", true);
        Climb();
        ShowChaser();
    } else if (d < kStopDistance && saldirisure < 0) {
        saldirisure = kBiteCooldown;
        ++isirmaSayisi;
        Audio::PlayCue(kBiteCue, transform().position());
        if (PlayerSystem* s = FindPlayerStats(target)) s->HasarAl(kBiteDamage);
    }
}

// A creature rescued from a fall is hidden until it lands; while it chases it is always seen.
void OyuncuTakipEt::ShowChaser() {
    if (creature_) {
        creature_->ShowModel(true);
    } else if (Renderer* r = Object().GetComponentInChildren<Renderer>()) {
        r->enabled = true;
    }
}

// Whatever solid stands within reach ahead is climbed a unit at a time. The player it chases is
// not something to climb: the creature would rise a unit every frame it has the player ahead.
void OyuncuTakipEt::Climb() {
    const std::optional<RaycastHit> hit = Physics::Raycast(transform().position(), transform().forward(), kClimbRay);
    if (hit && hit->object && hit->collider && hit->object != player.Get()) {
        const glm::vec3 p = transform().position();
        transform().SetPosition(p + glm::vec3(0, kClimbLift, 0));
    }
}

}  // namespace kv
