/*
 * Records the launch-clock time at which each stage of a player's landing is first seen, then
 * reports the gaps between them. SampleInput fills each time once and stops looking after the
 * landing; Summary only reads them.
 */
#include "app/LandingWatch.h"

#include <cstdio>

#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/physics/CharacterController.h"
#include "platform/physics/Physics.h"

namespace kv {
namespace {

// Meshed ground lies below: the collider the movement's ground probe looks for exists.
bool GroundMeshed(const SceneObject& player) {
    return Physics::Raycast(player.transform().position(), -player.transform().up()).has_value();
}

std::string Secs(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

}  // namespace

void LandingWatch::SampleInput() {
    if (landed_) return;
    const double now = launch_.ElapsedSeconds();
    if (!firstFrame_) firstFrame_ = now;
    SceneObject* player = Runtime::Current().FindWithTag("Player");
    if (!player) return;
    if (!playerMade_) playerMade_ = now;
    // Tested before the controller, so the ground's time is recorded even while the controller is
    // still off.
    if (!groundMeshed_ && GroundMeshed(*player)) groundMeshed_ = now;
    const auto* body = player->GetComponent<CharacterController>();
    if (!body || !body->enabled) return;
    if (!controllerOn_) controllerOn_ = now;
    // Being grounded counts only once the ray has found ground below.
    if (groundMeshed_ && body->isGrounded()) {
        landed_ = now;
        landedFrame_ = Time::frameCount;
    }
}

std::string LandingWatch::Summary() const {
    if (!landed_)
        return "The player did not land on meshed ground within " + std::to_string(Time::frameCount) + " frames";
    const double meshed = groundMeshed_.value_or(*landed_), on = controllerOn_.value_or(*landed_);
    // Each part starts where the one before ended, so they add up to the total. With times 2.0,
    // 2.1, 3.0, 3.2 and 3.5 the parts are 2.0, 0.1, 0.9, 0.2 and 0.3.
    return "Landed on meshed ground " + Secs(*landed_) + " after launch (frame " + std::to_string(landedFrame_) +
           "): start-up and scene " + Secs(sceneBuilt_) + ", first frame " +
           Secs(firstFrame_.value_or(0) - sceneBuilt_) + ", until meshed ground lay below the player " +
           Secs(meshed - firstFrame_.value_or(0)) + ", wait for the controller " + Secs(on - meshed) +
           ", fall to the ground " + Secs(*landed_ - on);
}

}  // namespace kv
