#pragma once
// Collider: the base of every component that takes part in collision queries. It follows its
// object's transform (synced by the physics world at every fixed step and after a shape change)
// and registers with the physics world of its runtime when created.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Component.h"

class btCollisionObject;
class btCollisionShape;

namespace kv {

class PhysicsWorld;

class Collider : public Component {
public:
    Collider();
    // A copy takes the fields, not the collision object of the original.
    Collider(const Collider& o);
    ~Collider() override;

    bool isTrigger = false;

    void OnCreate() override;
    void OnDestroyed() override;

    // Whether queries may see this collider now: enabled, on a live, active object.
    bool Participates() const;
    bool HasBody() const { return body_ != nullptr; }
    PhysicsWorld* World() const { return world_; }
    std::uint64_t ColliderId() const { return id_; }

    // Asks the world to rebuild the shape before its next query or step.
    void MarkShapeDirty();

    // Changes whenever the world places the collider anew (moved, turned, rebuilt).
    std::uint64_t PlacedStamp() const { return placedStamp_; }
    // What a trigger found of a grid mesh at a step, with both stamps then: a trigger and a mesh
    // that stayed where they were touch as they did.
    struct GridTouch {
        std::uint64_t grid, triggerStamp, gridStamp;
        bool touched;
    };

protected:
    // Leaves the world early, for subclasses whose shape data dies before this base.
    void LeaveWorld();
    // The shape in the object's local space (scale applied); null removes the collider.
    // `offset` is where the shape's centre lies in the object's local space.
    virtual std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) = 0;
    // Upright shapes (capsules of controllers) ignore the object's rotation.
    virtual bool FollowsRotation() const { return true; }

    btCollisionObject* Body() const { return body_.get(); }
    glm::vec3 ShapeOffset() const { return offset_; }

private:
    friend class PhysicsWorld;
    void Detach();  // the world goes away first

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<btCollisionObject> body_;
    std::unique_ptr<btCollisionShape> shape_;
    glm::vec3 offset_{0};
    glm::vec3 builtScale_{1};
    glm::vec3 syncedPosition_{0};
    glm::vec4 syncedRotation_{0, 0, 0, 1};
    std::uint64_t placedStamp_ = 0;  // changes whenever the world places it anew or its shape
    std::vector<GridTouch> gridTouches_, gridTouchesNext_;  // the last step's, and the next
    std::uint64_t id_ = 0;
    bool inWorld_ = false;
    bool dirty_ = false;
};

}  // namespace kv
