#pragma once
// GridMeshShape: a static triangle mesh for collision queries, with its triangles sorted into a
// uniform grid by a counting sort. Building is linear in the triangles, several times cheaper
// than a bounding volume tree, which matters because chunk colliders are rebuilt on every block
// edit. Queries visit the grid cells under their box; rays walk the cells along their path,
// nearest first, and stop once a hit is nearer than the next cell. Triangles much larger than a
// cell are kept in a list of their own that every query checks.
//
// A mesh made only of faces square to its axes (the blocks of a voxel world) has no slopes:
// contacts with it, and the sweeps of a character controller, report the normal of a face of the
// blocks, also at their edges and corners, where Bullet's would lean between two faces. Bullet's
// contact and closest-point queries reach it through GridContactAlgorithm (registered by
// PhysicsWorld), never through the signed-distance path its shape type shares.
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

class btTriangleRaycastCallback;

namespace kv {

class GridMeshShape final : public btConcaveShape {
public:
    // Triangles of `vertices` by index triples, each vertex multiplied by `scale`.
    GridMeshShape(std::span<const glm::vec3> vertices, const std::vector<std::span<const int>>& triangleLists,
                  glm::vec3 scale);

    bool Empty() const { return triangleCount_ == 0; }
    int TriangleCount() const { return triangleCount_; }
    // Every triangle lies square to the mesh's axes.
    bool BlockFaces() const { return blockFaces_; }

    // The face normal of the blocks for a contact normal `n` (mesh space): the axis nearest to it.
    static btVector3 NearestFace(const btVector3& n);
    // The face normal of the blocks that a motion along `dir` meets at a contact with normal `n`
    // (mesh space): of the faces `n` leans towards, the one most against the motion (falling onto
    // an edge lands on the top face, walking into it meets the side). False when none is against
    // the motion: it leaves the contact.
    static bool FaceAgainst(const btVector3& n, const btVector3& dir, btVector3& face);

    void getAabb(const btTransform& t, btVector3& aabbMin, btVector3& aabbMax) const override;
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;
    // Whether any triangle's box meets the box (mesh space): what a contact query would visit.
    bool AnyTriangleIn(const btVector3& aabbMin, const btVector3& aabbMax) const;
    void setLocalScaling(const btVector3& scaling) override { scaling_ = scaling; }  // baked at build
    const btVector3& getLocalScaling() const override { return scaling_; }
    void calculateLocalInertia(btScalar, btVector3& inertia) const override { inertia.setValue(0, 0, 0); }
    const char* getName() const override { return "GridMesh"; }

private:
    struct Tri {
        btVector3 v[3];
        int index;
    };
    int CellOf(float p, int axis) const;
    void WalkRay(btTriangleRaycastCallback& ray) const;
    // Reports the not yet reported triangles of the cells within pad_ of cell (x, y, z).
    void VisitAround(btTriangleCallback& cb, const int cell[3]) const;
    static bool Overlaps(const Tri& t, const btVector3& lo, const btVector3& hi);

    std::vector<Tri> tris_;          // sorted by cell
    std::vector<std::uint32_t> cellStart_;  // cells + 1 entries
    std::vector<Tri> large_;
    btVector3 min_{0, 0, 0}, max_{0, 0, 0};
    btVector3 scaling_{1, 1, 1};
    float cell_ = 1;
    int dims_[3] = {1, 1, 1};
    int pad_ = 0;  // cells a triangle may reach beyond its own
    int triangleCount_ = 0;
    bool blockFaces_ = false;
    mutable std::vector<std::uint32_t> seen_;  // per triangle: the ray walk that last reported it
    mutable std::uint32_t walk_ = 0;
};

}  // namespace kv
