#include "platform/physics/CharacterController.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics/BulletConvert.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/GridMeshShape.h"
#include "platform/physics/PhysicsWorld.h"

namespace kv {
namespace {

constexpr float kGroundNormalY = 0.5f;  // contacts this far below the centre count as ground

// The closest blocking hit of a sweep; hits on surfaces the motion leaves are ignored, so a
// capsule resting against a wall or a floor can slide along it. On a mesh of block faces the hit
// reports the face the motion meets (see GridMeshShape), so an edge is a step or a wall, never a
// slope to be thrown along.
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
        const btMatrix3x3& basis = r.m_hitCollisionObject->getWorldTransform().getBasis();
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal;
        if (n.fuzzyZero()) return m_closestHitFraction;
        // Every shape of the custom concave type here is a grid.
        const btCollisionShape* shape = r.m_hitCollisionObject->getCollisionShape();
        const auto* grid = shape->getShapeType() == CUSTOM_CONCAVE_SHAPE_TYPE ? static_cast<const GridMeshShape*>(shape) : nullptr;
        if (grid && grid->BlockFaces()) {
            btVector3 face;
            if (!GridMeshShape::FaceAgainst(basis.transpose() * n, basis.transpose() * dir, face))
                return m_closestHitFraction;
            n = basis * face;
        } else if (n.dot(dir) > -1e-4f) {
            return m_closestHitFraction;
        }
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

// Beyond this reach one Move's queries walk the broadphase each on their own.
constexpr float kMaxNearbyReach = 64;
// Bullet's time of impact stops within this distance; triangles further off are never hit.
constexpr float kImpactDistance = 0.001f;
constexpr float kReachSlack = 0.001f;  // for rounding in the distance tests

bool BoxesOverlap(const btVector3& aLo, const btVector3& aHi, const btVector3& bLo, const btVector3& bHi) {
    return aLo.x() <= bHi.x() && aHi.x() >= bLo.x() && aLo.y() <= bHi.y() && aHi.y() >= bLo.y() &&
           aLo.z() <= bHi.z() && aHi.z() >= bLo.z();
}

// Whether the segment p-q meets the box; a little generous, never stricter than the broadphase.
bool SegmentMeetsBox(const btVector3& p, const btVector3& q, const btVector3& lo, const btVector3& hi) {
    const btVector3 d = q - p;
    float t0 = 0, t1 = 1;
    for (int a = 0; a < 3; ++a) {
        const float l = lo[a] - kReachSlack, h = hi[a] + kReachSlack;
        if (std::abs(d[a]) < 1e-12f) {
            if (p[a] < l || p[a] > h) return false;
            continue;
        }
        float ta = (l - p[a]) / d[a], tb = (h - p[a]) / d[a];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

bool IsIdentity(const btMatrix3x3& m) {
    return m[0] == btVector3(1, 0, 0) && m[1] == btVector3(0, 1, 0) && m[2] == btVector3(0, 0, 1);
}

float SegmentDistance2(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float l = glm::dot(ab, ab);
    const float t = l > 0 ? std::clamp(glm::dot(p - a, ab) / l, 0.0f, 1.0f) : 0.0f;
    const glm::vec2 d = p - (a + ab * t);
    return glm::dot(d, d);
}

// Whether the segment p0-p1 stays further than `reach` from the triangle t, in the plane.
bool FurtherThan(glm::vec2 p0, glm::vec2 p1, const glm::vec2 t[3], float reach) {
    auto perp = [](glm::vec2 v) { return glm::vec2(-v.y, v.x); };
    auto separates = [&](glm::vec2 axis) {
        const float a0 = glm::dot(p0, axis), a1 = glm::dot(p1, axis);
        const float b0 = glm::dot(t[0], axis), b1 = glm::dot(t[1], axis), b2 = glm::dot(t[2], axis);
        return std::max(a0, a1) < std::min(b0, std::min(b1, b2)) || std::max(b0, std::max(b1, b2)) < std::min(a0, a1);
    };
    const glm::vec2 axes[4] = {perp(p1 - p0), perp(t[1] - t[0]), perp(t[2] - t[1]), perp(t[0] - t[2])};
    bool apart = false;
    for (glm::vec2 axis : axes) apart = apart || (glm::dot(axis, axis) > 0 && separates(axis));
    if (!apart) return false;
    // Apart, the nearest points are an end of one and a point on an edge of the other.
    float best = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i) {
        const glm::vec2 a = t[i], b = t[(i + 1) % 3];
        best = std::min({best, SegmentDistance2(p0, a, b), SegmentDistance2(p1, a, b), SegmentDistance2(a, p0, p1)});
    }
    return best > reach * reach;
}

// Bullet's sweep of a convex shape over a concave one, triangle by triangle, reporting to the
// result as Bullet's own sweep does. When an upright capsule sweeps an unrotated mesh, the
// triangles its axis never comes within reach of are left out: their time of impact would be
// worked out only to find no hit.
struct MeshSweep final : btTriangleConvexcastCallback {
    MeshSweep(const btConvexShape* shape, const btTransform& from, const btTransform& to,
              const btCollisionObject* object, btCollisionWorld::ConvexResultCallback& result)
        : btTriangleConvexcastCallback(shape, from, to, object->getWorldTransform(),
                                       object->getCollisionShape()->getMargin()),
          object(object), result(result) {}
    const btCollisionObject* object;
    btCollisionWorld::ConvexResultCallback& result;
    bool filter = false;
    btVector3 p0{0, 0, 0}, p1{0, 0, 0};  // the capsule's centre in the mesh's space, from and to
    float halfHeight = 0, reach = 0;

    bool OutOfReach(const btVector3* t) const {
        btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
        const float len = n.length();
        if (len > 1e-12f) {
            // Every point of the swept axis further than reach on one side of the plane.
            n /= len;
            const btVector3 up(0, halfHeight, 0);
            const float d[4] = {n.dot(p0 - up - t[0]), n.dot(p0 + up - t[0]), n.dot(p1 - up - t[0]),
                                n.dot(p1 + up - t[0])};
            const float lo = std::min({d[0], d[1], d[2], d[3]}), hi = std::max({d[0], d[1], d[2], d[3]});
            if (lo > reach || hi < -reach) return true;
        }
        // Seen from above, the axis is a point moving along a segment.
        const glm::vec2 flat[3] = {{t[0].x(), t[0].z()}, {t[1].x(), t[1].z()}, {t[2].x(), t[2].z()}};
        return FurtherThan({p0.x(), p0.z()}, {p1.x(), p1.z()}, flat, reach);
    }

    void processTriangle(btVector3* triangle, int partId, int triangleIndex) override {
        if (filter && OutOfReach(triangle)) return;
        btTriangleConvexcastCallback::processTriangle(triangle, partId, triangleIndex);
    }
    btScalar reportHit(const btVector3& normal, const btVector3& point, btScalar fraction, int partId,
                       int triangleIndex) override {
        if (fraction > result.m_closestHitFraction) return fraction;
        btCollisionWorld::LocalShapeInfo info;
        info.m_shapePart = partId;
        info.m_triangleIndex = triangleIndex;
        btCollisionWorld::LocalConvexResult hit(object, &info, normal, point, fraction);
        return result.addSingleResult(hit, true);
    }
};

}  // namespace

// The colliders one Move may touch, from one broadphase query around its start: its sweeps and
// contact tests run over this list instead of walking the broadphase each time. The list keeps
// the broadphase's order, so hits at equal distances resolve as they would there. A query that
// reaches outside the box searched walks the broadphase as usual.
struct CharacterController::Nearby {
    struct Entry {
        btCollisionObject* object;
        btVector3 lo, hi;  // its broadphase box
        const GridMeshShape* grid;
    };
    std::vector<Entry> entries;
    btVector3 lo{0, 0, 0}, hi{0, 0, 0};
    bool valid = false;

    bool Covers(const btVector3& a, const btVector3& b) const {
        return valid && a.x() >= lo.x() && a.y() >= lo.y() && a.z() >= lo.z() && b.x() <= hi.x() &&
               b.y() <= hi.y() && b.z() <= hi.z();
    }
};

struct CharacterController::Slide {
    glm::vec3 end{0};
    std::uint8_t flags = CollidedNone;
    float groundY = 0;                      // normal y of the flattest ground touched
    const btCollisionObject* ground = nullptr;  // what that ground is
};

std::unique_ptr<btCollisionShape> CharacterController::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    offset = center * scale;
    return MakeCapsule(radius, height, scale);
}

void CharacterController::FindNearby(glm::vec3 centre, float reach, float rise, Nearby& out) const {
    out.entries.clear();
    out.valid = false;
    if (World()->ReferenceQueries() || !(reach <= kMaxNearbyReach)) return;
    struct Gather final : btBroadphaseAabbCallback {
        Gather(const Collider& self, std::vector<Nearby::Entry>& found) : self(self), found(found) {}
        const Collider& self;
        std::vector<Nearby::Entry>& found;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            const Collider* c = bt::ColliderOf(o);
            if (c && bt::Touches(self, *c))
                found.push_back({o, proxy->m_aabbMin, proxy->m_aabbMax,
                                 dynamic_cast<const GridMeshShape*>(o->getCollisionShape())});
            return true;
        }
    };
    btVector3 lo, hi;
    Body()->getCollisionShape()->getAabb(btTransform(btQuaternion::getIdentity(), bt::ToBt(centre)), lo, hi);
    out.lo = lo - btVector3(reach, reach, reach);
    out.hi = hi + btVector3(reach, reach + rise, reach);
    Gather gather(*this, out.entries);
    World()->CollisionWorld().getBroadphase()->aabbTest(out.lo, out.hi, gather);
    out.valid = true;
}

bool CharacterController::SweepClosest(glm::vec3 from, glm::vec3 to, float& fraction, glm::vec3& normal,
                                       const Nearby& near, const btCollisionObject** hit) const {
    if (glm::length(to - from) < 1e-7f) return false;
    const auto* shape = static_cast<const btConvexShape*>(Body()->getCollisionShape());
    btTransform a(btQuaternion::getIdentity(), bt::ToBt(from)), b(btQuaternion::getIdentity(), bt::ToBt(to));
    SweepCallback cb(*this, a.getOrigin(), b.getOrigin());
    btVector3 extLo, extHi;  // the capsule's box around its centre
    shape->getAabb(btTransform::getIdentity(), extLo, extHi);
    btVector3 lo = a.getOrigin(), hi = a.getOrigin();
    lo.setMin(b.getOrigin());
    hi.setMax(b.getOrigin());
    if (near.Covers(lo + extLo, hi + extHi)) {
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        for (const Nearby::Entry& e : near.entries) {
            if (cb.m_closestHitFraction == 0) break;  // as Bullet's sweep: nothing can be nearer
            // The broadphase's test: the centre's path through the box grown by the capsule's.
            if (!SegmentMeetsBox(a.getOrigin(), b.getOrigin(), e.lo - extHi, e.hi - extLo)) continue;
            if (!e.grid) {
                btCollisionWorld::objectQuerySingle(shape, a, b, e.object, e.object->getCollisionShape(),
                                                    e.object->getWorldTransform(), cb, 0);
                continue;
            }
            MeshSweep sweep(shape, a, b, e.object, cb);
            sweep.m_hitFraction = cb.m_closestHitFraction;
            const btTransform toMesh = e.object->getWorldTransform().inverse();
            sweep.p0 = toMesh * a.getOrigin();
            sweep.p1 = toMesh * b.getOrigin();
            btVector3 boxLo, boxHi;
            shape->getAabb(btTransform(toMesh.getBasis() * b.getBasis()), boxLo, boxHi);
            btVector3 meshLo = sweep.p0, meshHi = sweep.p0;
            meshLo.setMin(sweep.p1);
            meshHi.setMax(sweep.p1);
            sweep.filter = capsule->getUpAxis() == 1 && IsIdentity(toMesh.getBasis());
            sweep.halfHeight = capsule->getHalfHeight();
            sweep.reach = capsule->getRadius() + e.grid->getMargin() + kImpactDistance + kReachSlack;
            e.grid->processAllTriangles(&sweep, meshLo + boxLo, meshHi + boxHi);
        }
    } else {
        World()->CollisionWorld().convexSweepTest(shape, a, b, cb);
    }
    if (!cb.hasHit()) return false;
    fraction = cb.m_closestHitFraction;
    normal = bt::ToGlm(cb.m_hitNormalWorld);
    if (hit) *hit = cb.m_hitCollisionObject;
    return true;
}

CharacterController::Slide CharacterController::SlideMove(glm::vec3 from, glm::vec3 motion, int passes,
                                                          const Nearby& near) const {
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
        const btCollisionObject* hit = nullptr;
        // The sweep reaches one skin width further so that resting contact is seen.
        if (!SweepClosest(s.end, s.end + dir * (len + skinWidth), f, n, near, &hit)) {
            s.end += remaining;
            break;
        }
        const float travel = std::clamp(f * (len + skinWidth) - skinWidth, 0.0f, len);
        s.end += dir * travel;
        if (n.y >= kGroundNormalY) {
            s.flags |= CollidedBelow;
            if (n.y >= s.groundY) s.ground = hit;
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

glm::vec3 CharacterController::Depenetrate(glm::vec3 centre, const Nearby& near) const {
    btCollisionObject* body = Body();
    btCollisionWorld& world = World()->CollisionWorld();
    for (int i = 0; i < 4; ++i) {
        body->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt::ToBt(centre)));
        PenetrationCallback cb(*this, body);
        btVector3 lo, hi;
        body->getCollisionShape()->getAabb(body->getWorldTransform(), lo, hi);
        if (near.Covers(lo, hi)) {
            // Only what overlaps the capsule's box can be entered; the broadphase finds no other.
            for (const Nearby::Entry& e : near.entries) {
                if (!BoxesOverlap(lo, hi, e.lo, e.hi)) continue;
                if (e.grid) {
                    // Most steps the capsule's box holds none of a mesh's triangles: it rests a
                    // skin width off them. The contact test's set-up is then left out.
                    btVector3 meshLo, meshHi;
                    body->getCollisionShape()->getAabb(e.object->getWorldTransform().inverseTimes(body->getWorldTransform()),
                                                       meshLo, meshHi);
                    if (!e.grid->AnyTriangleIn(meshLo, meshHi)) continue;
                }
                world.contactPairTest(body, e.object, cb);
            }
        } else {
            world.contactTest(body, cb);
        }
        if (cb.deepest > -1e-4f) break;
        centre += bt::ToGlm(cb.push) * 1.01f;
    }
    return centre;
}

void CharacterController::PlaceBody() {
    if (PhysicsWorld* w = World()) w->Sync(*this);  // other controllers see the new place at once
}

std::uint8_t CharacterController::Move(glm::vec3 motion) {
    steppedUp_ = 0;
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
    // Every query below stays within this reach of the start (and the step offset above it),
    // unless pushed out of something further than the slack allows.
    thread_local Nearby near;
    const float reach = glm::length(motion) + 2 * std::max(skinWidth, 0.0f) + 0.02f;
    FindNearby(t.position() + offset, reach, std::max(stepOffset, 0.0f), near);
    const glm::vec3 start = Depenetrate(t.position() + offset, near);
    if (motion == glm::vec3(0)) {
        // Moved by nothing, it touches what it touched: a standing body stays grounded.
        near.entries.clear();
        t.SetPosition(start - offset);
        PlaceBody();
        return flags_;
    }
    Slide s = SlideMove(start, motion, 4, near);

    const glm::vec3 flat = Horizontal(motion);
    const bool blocked = glm::length(Horizontal(s.end - start)) < glm::length(flat) - 1e-4f;
    if (stepOffset > 0 && blocked && motion.y <= 0 && (grounded_ || (s.flags & CollidedBelow))) {
        // Step up, across, then down again; kept only if it lands on walkable ground further on
        // that is not another controller (nobody climbs onto a creature).
        float f = 1;
        glm::vec3 n(0);
        const glm::vec3 up(0, stepOffset, 0);
        glm::vec3 raised = start + up;
        if (SweepClosest(start, start + up + glm::vec3(0, skinWidth, 0), f, n, near))
            raised = start + glm::vec3(0, std::max(0.0f, f * (stepOffset + skinWidth) - skinWidth), 0);
        Slide across = SlideMove(raised, flat, 4, near);
        const float drop = (raised.y - start.y) - std::min(0.0f, motion.y) + skinWidth;
        Slide down = SlideMove(across.end, glm::vec3(0, -drop, 0), 1, near);
        const float minSteepY = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
        const float gained = glm::length(Horizontal(across.end - start)) - glm::length(Horizontal(s.end - start));
        const Collider* ground = down.ground ? bt::ColliderOf(down.ground) : nullptr;
        if ((down.flags & CollidedBelow) && down.groundY >= minSteepY - 1e-4f && gained > 1e-3f &&
            !dynamic_cast<const CharacterController*>(ground)) {
            steppedUp_ = std::max(0.0f, down.end.y - start.y);
            s.end = down.end;
            s.flags = static_cast<std::uint8_t>((across.flags & ~CollidedBelow) | CollidedBelow);
        }
    }

    near.entries.clear();  // nothing kept past this Move
    t.SetPosition(s.end - offset);
    PlaceBody();
    flags_ = s.flags;
    grounded_ = (flags_ & CollidedBelow) != 0;
    return flags_;
}

}  // namespace kv
