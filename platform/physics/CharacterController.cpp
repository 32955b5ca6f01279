#include "platform/physics/CharacterController.h"

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

constexpr float kGroundNormalY = 0.5f;  // contacts this far below the centre count as ground

// The closest blocking hit of a sweep; hits on surfaces the motion leaves are ignored, so a
// capsule resting against a wall or a floor can slide along it.
struct SweepCallback final : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const Collider& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(self), dir((to - from).normalized()) {}
    const Collider& self;
    btVector3 dir;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = bt::ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return c && bt::Touches(self, *c);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.fuzzyZero() || n.dot(dir) > -1e-4f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_hitCollisionObject = r.m_hitCollisionObject;
        m_hitNormalWorld = n.normalized();
        m_hitPointWorld = r.m_hitPointLocal;
        return r.m_hitFraction;
    }
};

// The deepest penetration of the capsule into anything it may touch.
struct PenetrationCallback final : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const Collider& self, const btCollisionObject* body) : self(self), body(body) {}
    const Collider& self;
    const btCollisionObject* body;
    float deepest = 0;
    btVector3 push{0, 0, 0};

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Collider* c = bt::ColliderOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return c && bt::Touches(self, *c);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        const float d = cp.getDistance();
        if (d < deepest) {
            deepest = d;
            // The normal points from B to A.
            push = (a->getCollisionObject() == body ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB) * -d;
        }
        return 0;
    }
};

glm::vec3 Horizontal(glm::vec3 v) { return {v.x, 0, v.z}; }

}  // namespace

struct CharacterController::Slide {
    glm::vec3 end{0};
    std::uint8_t flags = CollidedNone;
    float groundY = 0;  // normal y of the flattest ground touched
};

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    offset = center * scale;
    return MakeCapsule(radius, height, scale);
}

bool CharacterController::SweepClosest(glm::vec3 from, glm::vec3 to, float& fraction, glm::vec3& normal) const {
    if (glm::length(to - from) < 1e-7f) return false;
    const auto* shape = static_cast<const btConvexShape*>(Body()->getCollisionShape());
    btTransform a(btQuaternion::getIdentity(), bt::ToBt(from)), b(btQuaternion::getIdentity(), bt::ToBt(to));
    SweepCallback cb(*this, a.getOrigin(), b.getOrigin());
    World()->CollisionWorld().convexSweepTest(shape, a, b, cb);
    if (!cb.hasHit()) return false;
    fraction = cb.m_closestHitFraction;
    normal = bt::ToGlm(cb.m_hitNormalWorld);
    return true;
}

CharacterController::Slide CharacterController::SlideMove(glm::vec3 from, glm::vec3 motion, int passes) const {
    Slide s;
    s.end = from;
    const float minSteepY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
    glm::vec3 remaining = motion;
    glm::vec3 firstPlane(0);
    for (int pass = 0; pass < passes; ++pass) {
        const float len = glm::length(remaining);
        if (len < 1e-6f) break;
        const glm::vec3 dir = remaining / len;
        float f = 0;
        glm::vec3 n(0);
        // The sweep reaches one skin width further so that resting contact is seen.
        if (!SweepClosest(s.end, s.end + dir * (len + skinWidth), f, n)) {
            s.end += remaining;
            break;
        }
        const float travel = std::clamp(f * (len + skinWidth) - skinWidth, 0.0f, len);
        s.end += dir * travel;
        if (n.y >= kGroundNormalY) {
            s.flags |= CollidedBelow;
            s.groundY = std::max(s.groundY, n.y);
        } else if (n.y <= -kGroundNormalY) {
            s.flags |= CollidedAbove;
        } else {
            s.flags |= CollidedSides;
        }
        glm::vec3 left = remaining - dir * travel;
        // A slope or an edge too steep to walk acts as a wall: it is never climbed by sliding.
        if (n.y > 0 && n.y < minSteepY) {
            glm::vec3 h = Horizontal(n);
            if (glm::length(h) > 1e-6f) n = glm::normalize(h);
        }
        remaining = left - n * glm::dot(left, n);
        if (pass == 0) {
            firstPlane = n;
        } else if (glm::dot(remaining, firstPlane) < 0) {
            // Caught in a crease of two planes: follow their common edge.
            glm::vec3 edge = glm::cross(firstPlane, n);
            const float el = glm::length(edge);
            remaining = el > 1e-6f ? edge / el * glm::dot(left, edge / el) : glm::vec3(0);
        }
    }
    return s;
}

glm::vec3 CharacterController::Depenetrate(glm::vec3 centre) const {
    btCollisionObject* body = Body();
    for (int i = 0; i < 4; ++i) {
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt::ToBt(centre)));
        PenetrationCallback cb(*this, body);
        World()->CollisionWorld().contactTest(body, cb);
        if (cb.deepest > -1e-4f) break;
        centre += bt::ToGlm(cb.push) * 1.01f;
    }
    return centre;
}

void CharacterController::PlaceBody() {
    if (PhysicsWorld* w = World()) w->Sync(*this);  // other controllers see the new place at once
}

std::uint8_t CharacterController::Move(glm::vec3 motion) {
    if (!Participates()) return flags_ = CollidedNone;
    Transform& t = transform();
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) return flags_;
    PhysicsWorld* world = World();
    if (world) world->UpdateShapes();
    if (!world || !Body()) {
        // Nothing to collide with.
        t.SetPosition(t.position() + motion);
        grounded_ = false;
        return flags_ = CollidedNone;
    }
    const glm::vec3 offset = ShapeOffset();
    const glm::vec3 start = Depenetrate(t.position() + offset);
    Slide s = SlideMove(start, motion, 4);

    const glm::vec3 flat = Horizontal(motion);
    const bool blocked = glm::length(Horizontal(s.end - start)) < glm::length(flat) - 1e-4f;
    if (stepOffset > 0 && blocked && motion.y <= 0 && (grounded_ || (s.flags & CollidedBelow))) {
        // Step up, across, then down again; kept only if it lands on walkable ground further on.
        float f = 1;
        glm::vec3 n(0);
        const glm::vec3 up(0, stepOffset, 0);
        glm::vec3 raised = start + up;
        if (SweepClosest(start, start + up + glm::vec3(0, skinWidth, 0), f, n))
            raised = start + glm::vec3(0, std::max(0.0f, f * (stepOffset + skinWidth) - skinWidth), 0);
        Slide across = SlideMove(raised, flat, 4);
        const float drop = (raised.y - start.y) - std::min(0.0f, motion.y) + skinWidth;
        Slide down = SlideMove(across.end, glm::vec3(0, -drop, 0), 1);
        const float minSteepY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
        const float gained = glm::length(Horizontal(across.end - start)) - glm::length(Horizontal(s.end - start));
        if ((down.flags & CollidedBelow) && down.groundY >= minSteepY - 1e-4f && gained > 1e-3f) {
            s.end = down.end;
            s.flags = static_cast<std::uint8_t>((across.flags & ~CollidedBelow) | CollidedBelow);
        }
    }

    t.SetPosition(s.end - offset);
    PlaceBody();
    flags_ = s.flags;
    grounded_ = (flags_ & CollidedBelow) != 0;
    return flags_;
}

}  // namespace kv
