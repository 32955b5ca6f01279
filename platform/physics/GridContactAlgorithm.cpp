/*
 * Finds contacts between a convex shape and a triangle grid along two paths. For the dispatcher,
 * registered creators build one algorithm per pair; it hands the grid a callback, and a triangle
 * that comes back runs through GJK, with EPA for overlaps, and may end as a point in the pair's
 * manifold. The yes-or-no path keeps no contacts: it tries cheap point tests first and asks GJK
 * only about the triangles left over. Both paths bring the convex shape's box into the grid's
 * space first, so that the grid can cull by cell.
 */
#include "platform/physics/GridContactAlgorithm.h"

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "platform/physics/GridMeshShape.h"

namespace kv {
namespace {

// GJK's answer for one triangle: the normal points from the triangle towards the convex shape,
// the point lies on the triangle, a negative depth is a penetration.
struct Closest final : btDiscreteCollisionDetectorInterface::Result {
    bool found = false;
    btVector3 normal{0, 0, 0}, point{0, 0, 0};
    btScalar depth = 0;
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3& n, const btVector3& p, btScalar d) override {
        // If more than one point is reported, the smallest depth wins: the deepest penetration, or
        // else the narrowest gap.
        if (found && d >= depth) return;
        found = true;
        normal = n, point = p, depth = d;
    }
};

// Adds at most one contact to `out` for each triangle the grid reports. processCollision must fill
// the fields before it starts the query, since nothing here checks them.
struct TriangleContacts final : btTriangleCallback {
    const btConvexShape* convex = nullptr;
    const GridMeshShape* grid = nullptr;
    btTransform convexWorld, gridWorld;
    btManifoldResult* out = nullptr;
    bool swapped = false;  // the grid is the result's first body
    btScalar reach = 0;

    // For a capsule: its core segment's box in the grid's space. A triangle whose box stays
    // further than the reach from it is further from the capsule too; GJK is left out for it.
    bool filter = false;
    btVector3 coreLo{0, 0, 0}, coreHi{0, 0, 0};

    // Squared distance between the triangle's box and the core's box, summed over the axes that
    // have a gap. Boxes enclose their contents, so this never exceeds the true distance and drops
    // no triangle within reach. Gaps of 0.3 and 0.4 make 0.5: dropped for a reach of 0.45, kept
    // for 0.6.
    bool OutOfReach(const btVector3* v) const {
        btVector3 lo = v[0], hi = v[0];
        lo.setMin(v[1]), lo.setMin(v[2]), hi.setMax(v[1]), hi.setMax(v[2]);
        btScalar d2 = 0;
        for (int a = 0; a < 3; ++a) {
            const btScalar gap = std::max(lo[a] - coreHi[a], coreLo[a] - hi[a]);
            if (gap > 0) d2 += gap * gap;
        }
        return d2 > reach * reach;
    }

    void processTriangle(btVector3* v, int partId, int index) override {
        if (filter && OutOfReach(v)) return;
        btTriangleShape tri(v[0], v[1], v[2]);
        // A new btTriangleShape has Bullet's default margin; the grid's own must replace it,
        // because that is the one counted in reach.
        tri.setMargin(grid->getMargin());
        btVoronoiSimplexSolver simplex;
        btGjkEpaPenetrationDepthSolver epa;
        btGjkPairDetector gjk(convex, &tri, &simplex, &epa);
        btDiscreteCollisionDetectorInterface::ClosestPointInput in;
        in.m_transformA = convexWorld;
        in.m_transformB = gridWorld;
        in.m_maximumDistanceSquared = reach * reach;
        Closest c;
        gjk.getClosestPoints(in, c, nullptr);
        if (!c.found) return;
        btVector3 n = c.normal;
        btScalar depth = c.depth;
        if (grid->BlockFaces()) {
            // Along the nearest face, as deep as it takes to clear what the lean touched.
            const btMatrix3x3& basis = gridWorld.getBasis();
            // For a rotation the transpose is the inverse, so this turns the world normal into the
            // grid's space, where block faces lie along the axes.
            const btVector3 local = basis.transpose() * n;
            const btVector3 face = GridMeshShape::NearestFace(local);
            // Clearing a depth measured along a leaning normal takes depth / cosine along the
            // face. A local normal (0.6, 0.8, 0) at depth -0.04 gives face (0, 1, 0), cosine 0.8
            // and depth -0.05. The largest component of a unit vector is at least 0.577, so the
            // floor of 0.5 does not change a proper normal.
            const btScalar along = std::max(face.dot(local.normalized()), btScalar(0.5));
            n = basis * face;
            depth /= along;
        }
        // The result copies its current identifiers into the point it adds, so they must be set
        // before addContactPoint, on whichever side the grid is.
        if (swapped)
            out->setShapeIdentifiersA(partId, index);
        else
            out->setShapeIdentifiersB(partId, index);
        out->addContactPoint(n, c.point, depth);
    }
};

class GridContactAlgorithm final : public btCollisionAlgorithm {
public:
    // Holds one manifold for the life of the algorithm; the destructor returns it to the same
    // dispatcher. `swapped` means that `a` is the grid.
    GridContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b, bool swapped)
        : btCollisionAlgorithm(ci), swapped_(swapped) {
        const btCollisionObjectWrapper* convex = swapped ? b : a;
        const btCollisionObjectWrapper* grid = swapped ? a : b;
        // The manifold's first body is the convex one: the normals point from the grid to it.
        manifold_ = m_dispatcher->getNewManifold(convex->getCollisionObject(), grid->getCollisionObject());
    }
    ~GridContactAlgorithm() override {
        if (manifold_) m_dispatcher->releaseManifold(manifold_);
    }

    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        const btCollisionObjectWrapper* convexWrap = swapped_ ? b : a;
        const btCollisionObjectWrapper* gridWrap = swapped_ ? a : b;
        const auto* grid = dynamic_cast<const GridMeshShape*>(gridWrap->getCollisionShape());
        // The cast rejects other shapes of the custom concave type, and the convex check is what
        // makes the static_cast below valid. An empty grid adds no contacts.
        if (!grid || grid->Empty() || !convexWrap->getCollisionShape()->isConvex()) return;
        // addContactPoint writes into the manifold the result holds, so this has to come before
        // the triangles are processed.
        out->setPersistentManifold(manifold_);
        TriangleContacts t;
        t.convex = static_cast<const btConvexShape*>(convexWrap->getCollisionShape());
        t.grid = grid;
        t.convexWorld = convexWrap->getWorldTransform();
        t.gridWorld = gridWrap->getWorldTransform();
        t.out = out;
        t.swapped = swapped_;
        const btScalar threshold = std::max(out->m_closestPointDistanceThreshold, btScalar(0));
        // A capsule's margin is its radius, so for one this is the furthest that a triangle may
        // lie from the core segment: radius 0.5, grid margin 0 and threshold 0.02 give 0.52.
        t.reach = t.convex->getMargin() + grid->getMargin() + threshold;
        const btTransform inGrid = t.gridWorld.inverseTimes(t.convexWorld);
        if (t.convex->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            const auto* capsule = static_cast<const btCapsuleShape*>(t.convex);
            btVector3 axis(0, 0, 0);
            axis[capsule->getUpAxis()] = capsule->getHalfHeight();
            // The two ends of the core segment, taken from the capsule's own space into the
            // grid's; the box around both is what OutOfReach measures from.
            const btVector3 a = inGrid * axis, b = inGrid * -axis;
            t.coreLo = a, t.coreHi = a;
            t.coreLo.setMin(b), t.coreHi.setMax(b);
            t.filter = true;
        }
        // Only triangles within the threshold of the convex shape's box can be touched.
        btVector3 lo, hi;
        t.convex->getAabb(inGrid, lo, hi);
        // The convex shape's box already includes its own margin, so only the grid's margin and
        // the threshold are added.
        const btVector3 grow(threshold + grid->getMargin(), threshold + grid->getMargin(), threshold + grid->getMargin());
        grid->processAllTriangles(&t, lo - grow, hi + grow);
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override {
        return 1;  // no continuous collision: nothing here simulates
    }
    void getAllContactManifolds(btManifoldArray& manifolds) override {
        if (manifold_) manifolds.push_back(manifold_);
    }

    struct Create final : btCollisionAlgorithmCreateFunc {
        explicit Create(bool swapped) { m_swapped = swapped; }
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override {
            // The dispatcher provides this memory and takes it back, hence the construction in
            // place.
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(GridContactAlgorithm));
            return new (mem) GridContactAlgorithm(ci, a, b, m_swapped);
        }
    };

private:
    btPersistentManifold* manifold_ = nullptr;
    bool swapped_;
};

// Whether a convex shape touches any triangle under its box. A corner or the middle of a
// triangle inside a box's or capsule's core touches without more ado; the other triangles are
// kept and, only if none of those is found, each is asked of GJK.
struct FirstTouch final : btTriangleCallback {
    const btConvexShape* convex = nullptr;
    btTransform gridToConvex;  // mesh space to the convex shape's own
    bool touched = false;
    std::vector<std::array<btVector3, 3>>& rest;

    explicit FirstTouch(std::vector<std::array<btVector3, 3>>& rest) : rest(rest) {}

    // Strict comparisons: a point exactly on the surface counts as outside, which only costs a GJK
    // test later. For a capsule the point is compared with the nearest point of the core segment.
    // With half height 0.5 and radius 0.5, (0.3, 0.8, 0) is measured from (0, 0.5, 0): 0.18 <
    // 0.25, so it is inside.
    bool InsideCore(const btVector3& meshPoint) const {
        const btVector3 p = gridToConvex * meshPoint;
        switch (convex->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE: {
                const btVector3 h = static_cast<const btBoxShape*>(convex)->getHalfExtentsWithoutMargin();
                return std::abs(p.x()) < h.x() && std::abs(p.y()) < h.y() && std::abs(p.z()) < h.z();
            }
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto* c = static_cast<const btCapsuleShape*>(convex);
                btVector3 axis(0, 0, 0);
                axis[c->getUpAxis()] = std::clamp(p[c->getUpAxis()], -c->getHalfHeight(), c->getHalfHeight());
                return (p - axis).length2() < c->getRadius() * c->getRadius();
            }
            default:
                return false;
        }
    }

    void processTriangle(btVector3* v, int, int) override {
        // The grid's query cannot be stopped early, so triangles keep coming after a touch and are
        // dropped here.
        if (touched) return;
        touched = InsideCore(v[0]) || InsideCore(v[1]) || InsideCore(v[2]) ||
                  InsideCore((v[0] + v[1] + v[2]) / btScalar(3));
        // The corners are copied because the grid reuses one buffer for the triangles it reports.
        if (!touched) rest.push_back({v[0], v[1], v[2]});
    }
};

}  // namespace

bool ConvexTouchesGrid(const btConvexShape& convex, const btTransform& convexWorld, const GridMeshShape& grid,
                       const btTransform& gridWorld) {
    // Keeps its capacity between calls on a thread, so that repeated queries seldom allocate. It
    // is cleared on entry, as a call that returns early leaves its triangles behind.
    thread_local std::vector<std::array<btVector3, 3>> rest;
    rest.clear();
    FirstTouch t(rest);
    t.convex = &convex;
    t.gridToConvex = convexWorld.inverseTimes(gridWorld);
    const btScalar margin = grid.getMargin();
    btVector3 lo, hi;
    convex.getAabb(gridWorld.inverseTimes(convexWorld), lo, hi);
    const btVector3 grow(margin, margin, margin);
    grid.processAllTriangles(&t, lo - grow, hi + grow);
    if (t.touched) return true;
    for (const auto& v : rest) {
        btTriangleShape tri(v[0], v[1], v[2]);
        tri.setMargin(margin);
        // Distance returns false when the cores overlap, and also when GJK fails; both count as a
        // touch.
        btGjkEpaSolver2::sResults r;
        // Distance works on the shapes without their margins: they touch within the sum of them.
        if (!btGjkEpaSolver2::Distance(&convex, convexWorld, &tri, gridWorld, btVector3(0, 1, 0), r) ||
            r.distance <= convex.getMargin() + margin)
            return true;
    }
    return false;
}

void RegisterGridContacts(btCollisionDispatcher& dispatcher) {
    // The dispatcher keeps these pointers without owning them, so the creators are static and
    // outlive it.
    static GridContactAlgorithm::Create convexFirst(false), gridFirst(true);
    for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type) {
        if (!btBroadphaseProxy::isConvex(type)) continue;
        dispatcher.registerCollisionCreateFunc(type, CUSTOM_CONCAVE_SHAPE_TYPE, &convexFirst);
        dispatcher.registerCollisionCreateFunc(CUSTOM_CONCAVE_SHAPE_TYPE, type, &gridFirst);
        dispatcher.registerClosestPointsCreateFunc(type, CUSTOM_CONCAVE_SHAPE_TYPE, &convexFirst);
        dispatcher.registerClosestPointsCreateFunc(CUSTOM_CONCAVE_SHAPE_TYPE, type, &gridFirst);
    }
}

}  // namespace kv
