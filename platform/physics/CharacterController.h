#pragma once
// CharacterController: an upright capsule moved by explicit displacements. Move slides along
// every collider it may touch (the collision matrix decides; triggers never block), steps up
// ledges up to stepOffset, does not climb slopes steeper than slopeLimit, and reports whether
// it touched ground. Other controllers are solid to it. The object's rotation does not turn it.
#include <cstdint>

#include "platform/physics/Collider.h"

namespace kv {

enum CollisionFlags : std::uint8_t {
    CollidedNone = 0,
    CollidedSides = 1,
    CollidedAbove = 2,
    CollidedBelow = 4,
};

class CharacterController : public Behaviour<CharacterController, Collider> {
public:
    glm::vec3 center{0};
    float height = 2;
    float radius = 0.5f;
    float stepOffset = 0.3f;
    float slopeLimit = 45;     // degrees
    float skinWidth = 0.02f;   // gap kept to surfaces

    // Moves by `motion` (world units) and returns what was touched; a disabled controller or one
    // on an inactive object does not move. A move by nothing only pushes the body out of what it
    // is inside and keeps the last move's flags.
    std::uint8_t Move(glm::vec3 motion);

    bool isGrounded() const { return grounded_; }
    std::uint8_t collisionFlags() const { return flags_; }
    // How far the last Move stepped up onto a ledge (0 when it did not).
    float lastStepUp() const { return steppedUp_; }

    void Refresh() { MarkShapeDirty(); }

protected:
    std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) override;
    bool FollowsRotation() const override { return false; }

private:
    struct Slide;
    struct Nearby;
    void FindNearby(glm::vec3 centre, float reach, float rise, Nearby& out) const;
    Slide SlideMove(glm::vec3 from, glm::vec3 motion, int passes, const Nearby& near) const;
    bool SweepClosest(glm::vec3 from, glm::vec3 to, float& fraction, glm::vec3& normal, const Nearby& near,
                      const btCollisionObject** hit = nullptr) const;
    glm::vec3 Depenetrate(glm::vec3 centre, const Nearby& near) const;
    void PlaceBody();

    bool grounded_ = false;
    std::uint8_t flags_ = CollidedNone;
    float steppedUp_ = 0;
};

}  // namespace kv
