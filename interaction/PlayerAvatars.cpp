/*
 * Runs both directions of pose traffic for this peer. Each frame it sends the followed object's
 * pose to the server once the interval has passed, then removes avatars that have gone quiet.
 * Arriving poses create or move entries in avatars_, keyed by player number, and stamp them with
 * the clock that the frame step compares against.
 */
#include "interaction/PlayerAvatars.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "interaction/ConnectionInitializer.h"
#include "interaction/KaveltMessages.h"
#include "platform/Camera.h"
#include "platform/Runtime.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/net/NetHost.h"
#include "platform/ui/Gui.h"

namespace kv {

SceneObject* PlayerAvatars::Followed() {
    if (Runtime* rt = Runtime::CurrentOrNull()) {
        if (SceneObject* p = rt->FindWithTag("Player")) return p;
        if (Camera::main) return &Camera::main->Object();
    }
    return nullptr;
}

void PlayerAvatars::OnFrame() {
    net::NetHost* host = ConnectionInitializer::Host;
    sinceSent_ += Time::realFrameTime;
    if (host && (host->IsConnectedClient() || host->IsServer()) && sinceSent_ >= SendInterval) {
        // Time also builds up while disconnected, so the first connected frame can send at once.
        // The reset comes before the lookup: with nothing to follow, the next try waits a full
        // interval.
        sinceSent_ = 0;
        if (SceneObject* me = Followed()) {
            const glm::vec3 p = me->transform().position();
            const glm::vec3 f = me->transform().forward();
            // Yaw is measured from +z toward +x, so a forward of (1, 0, 0) gives 90 degrees, which
            // ReceivePose turns back into the same heading about the y axis.
            const float yaw = glm::degrees(std::atan2(f.x, f.z));
            host->CallServer(msg::UpdatePlayerPose, {host->OwnPlayer(), p.x, p.y, p.z, yaw});
        }
    }
    const double now = Time::realTime;
    for (auto it = avatars_.begin(); it != avatars_.end();) {
        // An entry also goes when its object no longer exists.
        if (!it->second.object || now - it->second.lastSeen > ForgetAfter) {
            if (SceneObject* o = it->second.object.Get()) Destroy(o);
            it = avatars_.erase(it);
        } else {
            ++it;
        }
    }
}

void PlayerAvatars::OnDestroyed() {
    for (auto& [player, a] : avatars_)
        if (SceneObject* o = a.object.Get()) Destroy(o);
    avatars_.clear();
}

void PlayerAvatars::ReceivePose(int player, glm::vec3 position, float yawDegrees) {
    if (!AvatarTemplate) return;
    net::NetHost* host = ConnectionInitializer::Host;
    if (host && player == host->OwnPlayer()) return;
    const glm::quat rotation = glm::angleAxis(glm::radians(yawDegrees), glm::vec3(0, 1, 0));
    // A new player gets an empty entry here, which then takes the clone branch below, as does one
    // whose object has gone.
    Avatar& a = avatars_[player];
    SceneObject* obj = a.object.Get();
    if (!obj) {
        obj = Clone(*AvatarTemplate, position + BodyOffset, rotation);
        obj->name = "Player " + std::to_string(player);
        if (auto* label = obj->GetComponent<AvatarLabel>()) label->player = player;
        a.object = ObjectRef(obj);
    } else {
        obj->transform().SetPosition(position + BodyOffset);
        obj->transform().SetRotation(rotation);
    }
    a.lastSeen = Time::realTime;
}

void AvatarLabel::OnGuiPass() {
    if (!Camera::main) return;
    const glm::vec3 s = Camera::main->WorldToScreenPoint(transform().position() + glm::vec3(0, height, 0));
    if (s.z <= 0) return;  // behind the camera
    GuiStyle style;
    style.alignment = TextAnchor::MiddleCenter;
    style.fontSize = 18;
    // Screen points count from the bottom left; GUI rectangles from the top left.
    const float y = static_cast<float>(Screen::height) - s.y;
    // The offsets are half the size, which centres the box: on a screen 600 high, point (100, 50)
    // gives y = 550 and a corner at (78, 536).
    Gui::Box({s.x - 22, y - 14, 44, 28});
    Gui::Label({s.x - 22, y - 14, 44, 28}, std::to_string(player), style);
}

}  // namespace kv
