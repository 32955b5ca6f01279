/*
 * Keeps a collider and the physics world agreed on whether it is registered. OnCreate registers it
 * once; OnDestroyed, LeaveWorld or the destructor unregisters it, and since the world answers
 * through Detach, which clears world_, whichever runs later does nothing.
 */
#include "platform/physics/Collider.h"

#include <btBulletCollisionCommon.h>

#include "platform/SceneObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {

Collider::Collider() = default;
Collider::Collider(const Collider& o) : Component(o), isTrigger(o.isTrigger) {}

Collider::~Collider() {
    if (world_) world_->Unregister(*this);
}

void Collider::OnCreate() {
    if (world_) return;
    if (PhysicsWorld* w = PhysicsWorld::For(&Object().Owner())) w->Register(*this);
}

void Collider::OnDestroyed() {
    if (world_) world_->Unregister(*this);
}

bool Collider::Participates() const {
    const SceneObject& o = Object();
    return enabled && !o.IsDestroyed() && o.activeInHierarchy();
}

void Collider::LeaveWorld() {
    if (world_) world_->Unregister(*this);
}

void Collider::MarkShapeDirty() {
    if (world_) world_->MarkDirty(*this);
}

void Collider::Detach() {
    // The body points at the shape, so it goes first.
    body_.reset();
    shape_.reset();
    world_ = nullptr;
    inWorld_ = false;
    dirty_ = false;
}

}  // namespace kv
