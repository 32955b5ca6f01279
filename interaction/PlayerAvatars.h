#pragma once
// PlayerAvatars: the other players as boxes with their number above. On the network object it
// sends this peer's pose about 10 times a second ("UpdatePlayerPose") and keeps one avatar per
// player whose pose arrives; an avatar whose pose stops coming (the player left or went out of
// range) is removed.
#include <map>

#include <glm/glm.hpp>

#include "platform/Component.h"
#include "platform/SceneObject.h"

namespace kv {

class PlayerAvatars : public Behaviour<PlayerAvatars> {
public:
    SceneObject* AvatarTemplate = nullptr;  // carries an AvatarLabel
    float SendInterval = 0.1f;              // seconds between this peer's poses
    float ForgetAfter = 1.5f;               // seconds without a pose before an avatar goes
    glm::vec3 BodyOffset{0, -0.7f, 0};      // from the followed object (the eye) to the box centre

    void OnFrame() override;
    void OnDestroyed() override;

    void ReceivePose(int player, glm::vec3 position, float yawDegrees);
    int Count() const { return static_cast<int>(avatars_.size()); }
    // What this peer's pose follows: the object tagged "Player", else the main camera.
    static SceneObject* Followed();

private:
    struct Avatar {
        ObjectRef object;
        double lastSeen = 0;
    };
    std::map<int, Avatar> avatars_;
    double sinceSent_ = 0;
};

// The player's number over an avatar.
class AvatarLabel : public Behaviour<AvatarLabel> {
public:
    int player = 0;
    float height = 1.3f;  // above the box centre
    void OnGuiPass() override;
};

}  // namespace kv
