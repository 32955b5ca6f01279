#pragma once
// PhysicsWorld: the collision world of one runtime. Colliders of that runtime register with it
// when created; at every fixed step it follows moved objects and delivers trigger events.
// Shape changes are applied lazily, before the next query or step. Headless: no GPU involved.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Runtime.h"
#include "platform/physics/RaycastHit.h"

class btCollisionWorld;
class btCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btOverlappingPairCache;

namespace kv {

class Collider;

class PhysicsWorld final : public FrameService {
public:
    // Adds itself to the runtime's services. It must go before the runtime does.
    explicit PhysicsWorld(Runtime& runtime);
    PhysicsWorld();  // for the current runtime
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    ~PhysicsWorld() override;

    static PhysicsWorld* For(const Runtime* runtime);
    static PhysicsWorld* Current() { return For(Runtime::CurrentOrNull()); }

    void AfterFixedStep() override;

    void SyncTransforms();  // world poses of moved objects
    void UpdateShapes();    // pending shape rebuilds
    void Sync(Collider& c);  // one collider's pose, now

    std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                      std::uint32_t layerMask, bool hitTriggers);

    // For benchmarks and tests only: every query runs all of Bullet's own steps, none of the
    // shortcuts that leave out work whose answer is known (the reference those must match).
    void UseReferenceQueries(bool on);
    bool ReferenceQueries() const { return reference_; }

    btCollisionWorld& CollisionWorld() { return *world_; }

    std::size_t ColliderCount() const { return colliders_.size(); }
    Runtime& Owner() const { return *runtime_; }

private:
    friend class Collider;
    void Register(Collider& c);
    void Unregister(Collider& c);
    void MarkDirty(Collider& c);
    void Rebuild(Collider& c);
    void Place(Collider& c, bool force);
    void DeliverTriggers();

    Runtime* runtime_;
    std::unique_ptr<btCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btOverlappingPairCache> pairs_;
    std::unique_ptr<btBroadphaseInterface> broadphase_;
    std::unique_ptr<btCollisionWorld> world_;
    std::vector<Collider*> colliders_;  // in registration order
    std::vector<Collider*> dirty_;
    std::set<std::pair<std::uint64_t, std::uint64_t>> overlaps_;  // (trigger, other) last step
    std::uint64_t nextStamp_ = 1;
    std::uint64_t nextId_ = 1;
    bool reference_ = false;
};

}  // namespace kv
