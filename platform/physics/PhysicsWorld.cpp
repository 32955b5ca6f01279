/*
 * Keeps Bullet's collision objects in step with the colliders of one runtime and answers rays and
 * trigger overlaps on them. A collider enters through Register, waits in the dirty list, gets its
 * shape and body in Rebuild and its pose in Place. A fixed step applies pending shapes, then moved
 * poses, then tests triggers, as each stage reads what the one before wrote. Cheap geometric tests
 * in the callbacks spare Bullet's narrow tests, except in reference mode. Bullet holds bodies and
 * shapes by raw pointer, so a body leaves the world before it is freed.
 */
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/physics/BulletConvert.h"
#include "platform/physics/GridContactAlgorithm.h"
#include "platform/physics/GridMeshShape.h"

namespace kv {
namespace {

// A function-local static, so the list exists whenever the first world is made. The pairs own
// nothing: the constructor adds its entry and the destructor must take it out again.
std::vector<std::pair<const Runtime*, PhysicsWorld*>>& Worlds() {
    static std::vector<std::pair<const Runtime*, PhysicsWorld*>> worlds;
    return worlds;
}

// Whether a world point lies inside a solid (box or capsule) collision object.
bool Contains(const btCollisionObject& o, const btVector3& world) {
    const btCollisionShape* shape = o.getCollisionShape();
    // Tested in the object's own space, where the box is square to the axes and the capsule's axis
    // is a coordinate axis.
    const btVector3 p = o.getWorldTransform().invXform(world);
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE:
            return static_cast<const btBoxShape*>(shape)->isInside(p, 0);
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            btVector3 axis(0, 0, 0);
            // The nearest point of the capsule's inner segment, whose half height leaves out the
            // round caps. With half height 0.5, radius 0.4 and Y up, the point (0.3, 0.7, 0)
            // clamps to (0, 0.5, 0); the squared distance 0.13 is within 0.16, so it is inside.
            axis[c->getUpAxis()] = std::clamp(p[c->getUpAxis()], -c->getHalfHeight(), c->getHalfHeight());
            return (p - axis).length2() <= c->getRadius() * c->getRadius();
        }
        default:
            return false;
    }
}

// Squared distance between the segments p0-p1 and q0-q1.
float SegmentsDistance2(const btVector3& p0, const btVector3& p1, const btVector3& q0, const btVector3& q1) {
    const btVector3 d1 = p1 - p0, d2 = q1 - q0, r = p0 - q0;
    const float a = d1.length2(), e = d2.length2(), f = d2.dot(r);
    float s = 0, t = 0;
    // Segments of almost no length count as points, which keeps the divisions by a and e below
    // away from zero.
    if (a <= 1e-12f && e <= 1e-12f) return r.length2();
    if (a <= 1e-12f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = d1.dot(r);
        if (e <= 1e-12f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = d1.dot(d2), denom = a * e - b * b;
            // The closest point on the first line to the second, clamped to the segment. Parallel
            // lines give a denom of zero and no single answer, so s starts at 0 and t is worked
            // out from there.
            s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            // When t falls outside the second segment it is clamped to that end, and s must be
            // solved again for that end point. For (0,0,0)-(1,0,0) and (3,1,0)-(3,2,0), t comes
            // out as -1, becomes 0, s stays 1, and the result is 4 + 1 = 5.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return (p0 + d1 * s - (q0 + d2 * t)).length2();
}

// Whether the segment p-q meets the box lo-hi.
bool SegmentMeetsBox(const btVector3& p, const btVector3& q, const btVector3& lo, const btVector3& hi) {
    const btVector3 d = q - p;
    // t0 to t1 is the part of the segment inside the slabs checked so far; the box is missed once
    // it is empty. From x = -2 to 2 against a box of -1 to 1, it shrinks to 0.25 to 0.75.
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        // Parallel to this pair of faces: dividing by d would blow up, and the segment is either
        // between them along its whole length or not at all.
        if (std::abs(d[i]) < 1e-12f) {
            if (p[i] < lo[i] || p[i] > hi[i]) return false;
            continue;
        }
        float ta = (lo[i] - p[i]) / d[i], tb = (hi[i] - p[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether a ray from `from` to `to` passes a box or a capsule by more than Bullet's ray test
// could ever count as a hit; its narrow test, an iterative one, is then left out.
bool PlainlyMissed(const btCollisionObject& o, const btVector3& from, const btVector3& to) {
    constexpr float kSlack = 0.05f;  // well beyond the ray test's own tolerance
    const btCollisionShape* shape = o.getCollisionShape();
    const btVector3 a = o.getWorldTransform().invXform(from), b = o.getWorldTransform().invXform(to);
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin() +
                                btVector3(kSlack, kSlack, kSlack);
            return !SegmentMeetsBox(a, b, -h, h);
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(shape);
            btVector3 top(0, 0, 0);
            top[c->getUpAxis()] = c->getHalfHeight();
            const float reach = c->getRadius() + kSlack;
            return SegmentsDistance2(a, b, -top, top) > reach * reach;
        }
        default:
            return false;
    }
}

// The closest hit on the layers of a mask, skipping colliders that take no part and solid
// colliders the ray starts in (a camera inside the player's capsule looks out of it).
struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, std::uint32_t mask, bool triggers, bool reference)
        : ClosestRayResultCallback(from, to), mask(mask), triggers(triggers), reference(reference) {}
    std::uint32_t mask;
    bool triggers, reference;

    // Replaces Bullet's filter groups with the collider's own layer: layer 2 passes when bit 2 of
    // the mask is set. Reference mode drops only the shortcut for plain misses; the start-inside
    // rule changes the answer, so it holds in both modes.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        const Collider* c = bt::ColliderOf(o);
        if (!c || !c->Participates() || (c->isTrigger && !triggers)) return false;
        return ((mask >> c->Object().layer()) & 1u) && !Contains(*o, m_rayFromWorld) &&
               (reference || !PlainlyMissed(*o, m_rayFromWorld, m_rayToWorld));
    }
};

// Whether two objects are plainly apart, further than any contact Bullet would report as
// touching: their boxes apart, or a capsule's axis far from a box. Their narrow test is left out.
bool PlainlyApart(const btCollisionObject& a, const btCollisionObject& b) {
    constexpr float kSlack = 0.01f;
    btVector3 aLo, aHi, bLo, bHi;
    a.getCollisionShape()->getAabb(a.getWorldTransform(), aLo, aHi);
    b.getCollisionShape()->getAabb(b.getWorldTransform(), bLo, bHi);
    // One axis with a gap is enough to separate the boxes. This is the only test for pairs other
    // than a box with a capsule.
    for (int i = 0; i < 3; ++i)
        if (aLo[i] > bHi[i] + kSlack || bLo[i] > aHi[i] + kSlack) return true;

    const btCollisionObject* box = &a;
    const btCollisionObject* capsule = &b;
    // Puts the box first whichever way round the pair came. Two boxes, or two capsules, fail the
    // check that follows and go on to the narrow test.
    if (box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE) std::swap(box, capsule);
    if (box->getCollisionShape()->getShapeType() != BOX_SHAPE_PROXYTYPE ||
        capsule->getCollisionShape()->getShapeType() != CAPSULE_SHAPE_PROXYTYPE)
        return false;
    // The capsule's axis missing the box grown by its radius keeps it further off than that.
    const auto* c = static_cast<const btCapsuleShape*>(capsule->getCollisionShape());
    btVector3 top(0, 0, 0);
    top[c->getUpAxis()] = c->getHalfHeight();
    const btTransform& ct = capsule->getWorldTransform();
    // For a radius of 0.4 each half extent grows by 0.41. The grown box keeps square corners where
    // the true reach is rounded, so a capsule near a corner may still get the full test, but a
    // touching one is not dropped.
    const btVector3 grow(c->getRadius() + kSlack, c->getRadius() + kSlack, c->getRadius() + kSlack);
    const btVector3 h = static_cast<const btBoxShape*>(box->getCollisionShape())->getHalfExtentsWithMargin() + grow;
    const btVector3 p = box->getWorldTransform().invXform(ct * -top), q = box->getWorldTransform().invXform(ct * top);
    return !SegmentMeetsBox(p, q, -h, h);
}

// Records every collider that overlaps a trigger.
struct OverlapCallback final : btCollisionWorld::ContactResultCallback {
    using Touches = std::vector<Collider::GridTouch>;
    OverlapCallback(const Collider& trigger, const btCollisionObject* self, bool reference, const Touches& before,
                    Touches& now, std::uint64_t triggerStamp)
        : trigger(trigger), self(self), reference(reference), before(before), now(now), triggerStamp(triggerStamp) {}
    const Collider& trigger;
    const btCollisionObject* self;
    bool reference;
    const Touches& before;
    Touches& now;
    std::uint64_t triggerStamp;
    mutable std::vector<Collider*> found;  // grid meshes are met in needsCollision

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        Collider* c = bt::ColliderOf(o);
        if (!c || !bt::Touches(trigger, *c) || (!reference && PlainlyApart(*self, *o))) return false;
        if (!reference && o->getCollisionShape()->getShapeType() == CUSTOM_CONCAVE_SHAPE_TYPE &&
            self->getCollisionShape()->isConvex()) {
            // A grid mesh (every shape of that type here): touching is all a trigger asks, which
            // GJK tells without the penetration depths of the contact test; unmoved, both touch
            // as they did at the last step.
            const std::uint64_t gridStamp = c->PlacedStamp();
            // An earlier answer holds only if neither side was placed since. Rebuild also places,
            // so a new shape brings a new stamp, and ids are not handed out twice, so a removed
            // grid's entry cannot match another collider.
            const auto last = std::find_if(before.begin(), before.end(), [&](const Collider::GridTouch& g) {
                return g.grid == c->ColliderId() && g.triggerStamp == triggerStamp && g.gridStamp == gridStamp;
            });
            const bool touched = last != before.end()
                                     ? last->touched
                                     : ConvexTouchesGrid(*static_cast<const btConvexShape*>(self->getCollisionShape()),
                                                         self->getWorldTransform(),
                                                         *static_cast<const GridMeshShape*>(o->getCollisionShape()),
                                                         o->getWorldTransform());
            // Misses are recorded as well as touches, so a resting trigger near a grid it does not
            // touch also skips GJK at the next step.
            now.push_back({c->ColliderId(), triggerStamp, gridStamp, touched});
            if (touched && std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
            // The answer is already in found; returning false keeps Bullet from running its
            // contact test on the same pair.
            return false;
        }
        return true;
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        // Bullet can also report points that are close but still apart; a positive distance is a
        // gap, not an overlap.
        if (cp.getDistance() > 0) return 0;
        const btCollisionObject* other = a->getCollisionObject() == self ? b->getCollisionObject() : a->getCollisionObject();
        // One pair can yield several contact points, yet the collider is to be listed once.
        if (Collider* c = bt::ColliderOf(other); c && std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
        return 0;
    }
};

void Deliver(SceneObject& to, Collider& other) {
    const auto& comps = to.Components();
    const std::size_t n = comps.size();  // components added by a handler wait for the next event
    // Indexed, with the size read again each time, because a handler may add or remove components
    // and so invalidate iterators. The active state is also asked anew, so a handler that
    // deactivates the object silences the components after it.
    for (std::size_t i = 0; i < n && i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->enabled && c->Started() && to.activeInHierarchy()) c->OnTriggerEntered(other);
    }
}

}  // namespace

PhysicsWorld::PhysicsWorld(Runtime& runtime) : runtime_(&runtime) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    RegisterGridContacts(*dispatcher_);  // chunk meshes are triangles, not a distance field
    // Queries walk the broadphase tree; no pair list is kept because nothing simulates.
    pairs_ = std::make_unique<btNullPairCache>();
    auto broadphase = std::make_unique<btDbvtBroadphase>(pairs_.get());
    broadphase->m_deferedcollide = true;  // no pairs are kept: moving a proxy need not look for any
    broadphase_ = std::move(broadphase);
    world_ = std::make_unique<btCollisionWorld>(dispatcher_.get(), broadphase_.get(), config_.get());
    Worlds().emplace_back(runtime_, this);
    runtime_->AddService(this);
}

PhysicsWorld::PhysicsWorld() : PhysicsWorld(Runtime::Current()) {}

void PhysicsWorld::UseReferenceQueries(bool on) {
    reference_ = on;
    // The cast holds because the constructor makes this very type. Reference mode lets the
    // broadphase look for pairs on every move again.
    static_cast<btDbvtBroadphase*>(broadphase_.get())->m_deferedcollide = !on;
}

PhysicsWorld::~PhysicsWorld() {
    runtime_->RemoveService(this);
    auto& w = Worlds();
    w.erase(std::remove(w.begin(), w.end(), std::make_pair(static_cast<const Runtime*>(runtime_), this)), w.end());
    // Colliders may outlive the world, so each is detached here. Unregister would not do, as it
    // erases from the list being walked.
    for (Collider* c : colliders_) {
        if (c->inWorld_) world_->removeCollisionObject(c->body_.get());
        c->Detach();
    }
}

PhysicsWorld* PhysicsWorld::For(const Runtime* runtime) {
    if (!runtime) return nullptr;
    for (auto& [rt, world] : Worlds())
        if (rt == runtime) return world;
    return nullptr;
}

void PhysicsWorld::Register(Collider& c) {
    c.world_ = this;
    c.id_ = nextId_++;
    colliders_.push_back(&c);
    MarkDirty(c);
}

// Clears every list here that names the collider. A pointer left in dirty_ would be rebuilt by the
// next UpdateShapes after the collider is gone.
void PhysicsWorld::Unregister(Collider& c) {
    if (c.inWorld_) world_->removeCollisionObject(c.body_.get());
    colliders_.erase(std::remove(colliders_.begin(), colliders_.end(), &c), colliders_.end());
    dirty_.erase(std::remove(dirty_.begin(), dirty_.end(), &c), dirty_.end());
    std::erase_if(overlaps_, [id = c.id_](const auto& p) { return p.first == id || p.second == id; });
    c.Detach();
}

void PhysicsWorld::MarkDirty(Collider& c) {
    if (c.dirty_) return;
    c.dirty_ = true;
    dirty_.push_back(&c);
}

void PhysicsWorld::UpdateShapes() {
    if (dirty_.empty()) return;
    std::vector<Collider*> work;
    // Swapped out first, and each flag cleared before its rebuild, so a collider marked dirty
    // during the loop lands in the fresh list for the next call instead of changing the one being
    // walked.
    work.swap(dirty_);
    for (Collider* c : work) {
        c->dirty_ = false;
        Rebuild(*c);
    }
}

void PhysicsWorld::Rebuild(Collider& c) {
    // Order matters: the world points to the body and the body to the shape, so they are let go
    // from the outside in.
    if (c.inWorld_) world_->removeCollisionObject(c.body_.get());
    c.inWorld_ = false;
    c.body_.reset();
    c.shape_.reset();  // before the shape's data is replaced
    // Mirroring is dropped: a scale of -2 builds the same size as 2.
    glm::vec3 scale = glm::abs(c.Object().transform().lossyScale());
    c.shape_ = c.BuildShape(scale, c.offset_);
    c.builtScale_ = scale;
    // Without a shape the collider stays registered but has no body, so Place passes over it and
    // no query meets it.
    if (!c.shape_) return;
    c.body_ = std::make_unique<btCollisionObject>();
    c.body_->setCollisionShape(c.shape_.get());
    c.body_->setUserPointer(&c);
    c.body_->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Placed before it is added, so that the broadphase takes in its box at the right pose.
    Place(c, true);
    world_->addCollisionObject(c.body_.get());
    c.inWorld_ = true;
}

void PhysicsWorld::Place(Collider& c, bool force) {
    if (!c.body_) return;
    const Transform& t = c.Object().transform();
    glm::vec3 pos = t.position();
    glm::quat rot = c.FollowsRotation() ? t.rotation() : glm::quat(1, 0, 0, 0);
    glm::vec4 r(rot.x, rot.y, rot.z, rot.w);
    // An exact comparison: an unmoved collider keeps its stamp, which is what lets DeliverTriggers
    // reuse its grid answers.
    if (!force && pos == c.syncedPosition_ && r == c.syncedRotation_) return;
    c.syncedPosition_ = pos;
    c.syncedRotation_ = r;
    c.placedStamp_ = nextStamp_++;
    // The offset turns with the object. At (10, 0, 0), turned 90 degrees about Z, an offset of (0,
    // 1, 0) puts the body at (9, 0, 0).
    btTransform tr(bt::ToBt(rot), bt::ToBt(pos + rot * c.offset_));
    c.body_->setWorldTransform(tr);
    // Queries search the broadphase by its stored boxes, so a moved body would be missed without
    // this. During Rebuild it is not in the world yet and the step is skipped.
    if (c.inWorld_) world_->updateSingleAabb(c.body_.get());
}

void PhysicsWorld::Sync(Collider& c) { Place(c, true); }

void PhysicsWorld::SyncTransforms() {
    UpdateShapes();
    for (Collider* c : colliders_) Place(*c, false);
}

void PhysicsWorld::AfterFixedStep() {
    SyncTransforms();
    DeliverTriggers();
}

// Finds all overlaps first and calls handlers afterwards, so no handler runs in the middle of a
// contact test. A pair is announced when it is found now but was not at the last step: touching at
// steps 5 and 6, apart at 7 and touching at 8 gives events at 5 and 8.
void PhysicsWorld::DeliverTriggers() {
    std::set<std::pair<std::uint64_t, std::uint64_t>> now;
    std::vector<std::pair<Collider*, Collider*>> entered;
    for (Collider* t : colliders_) {
        if (!t->isTrigger || !t->inWorld_ || !t->Participates()) continue;
        t->gridTouchesNext_.clear();
        OverlapCallback cb(*t, t->body_.get(), reference_, t->gridTouches_, t->gridTouchesNext_, t->placedStamp_);
        world_->contactTest(t->body_.get(), cb);
        // What was just recorded becomes the next step's memory, and the old buffer is kept for
        // reuse.
        std::swap(t->gridTouches_, t->gridTouchesNext_);
        for (Collider* o : cb.found) {
            auto key = std::make_pair(t->id_, o->id_);
            now.insert(key);
            if (!overlaps_.count(key)) entered.emplace_back(t, o);
        }
    }
    // Stored before the handlers run, so that an Unregister called from one removes its pairs from
    // the new set.
    overlaps_ = std::move(now);
    // Handlers may destroy objects; those stay valid until the end of the frame.
    for (auto [t, o] : entered) {
        Deliver(t->Object(), *o);
        Deliver(o->Object(), *t);
    }
}

std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                std::uint32_t layerMask, bool hitTriggers) {
    const float len = glm::length(direction);
    // Written as negated comparisons so that a NaN length or distance is turned away too.
    if (!(len > 1e-12f) || !(maxDistance >= 0) || std::isnan(origin.x + origin.y + origin.z)) return std::nullopt;
    // Only pending shapes are applied here; poses are those of the last placement.
    UpdateShapes();
    // Far enough for any world, short enough for float precision.
    const float dist = std::min(maxDistance, 1e6f);
    const glm::vec3 dir = direction / len;
    const btVector3 from = bt::ToBt(origin), to = bt::ToBt(origin + dir * dist);
    RayCallback cb(from, to, layerMask, hitTriggers, reference_);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.point = bt::ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(bt::ToGlm(cb.m_hitNormalWorld));
    // The fraction is of the clamped length, not of the given direction: with direction (0, 0, 2)
    // and a maximum of 10, a fraction of 0.25 is 2.5 units.
    hit.distance = cb.m_closestHitFraction * dist;
    hit.collider = bt::ColliderOf(cb.m_collisionObject);
    hit.object = hit.collider ? &hit.collider->Object() : nullptr;
    return hit;
}

}  // namespace kv
