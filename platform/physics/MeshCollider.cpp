#include "platform/physics/MeshCollider.h"

#include "platform/physics/GridMeshShape.h"

namespace kv {

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(const MeshCollider& o) : Behaviour(o), sharedMesh_(o.sharedMesh_), version_(o.version_) {}
MeshCollider::~MeshCollider() { LeaveWorld(); }

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    offset = glm::vec3(0);
    if (!HasShape()) return nullptr;
    const Mesh& m = *sharedMesh_;
    std::vector<std::span<const int>> lists;
    for (int s = 0; s < m.SubMeshCount(); ++s) lists.emplace_back(m.GetTriangles(s));
    // The shape keeps its own copy of the triangles, so the mesh may be dropped afterwards.
    auto shape = std::make_unique<GridMeshShape>(m.GetVertices(), lists, scale);
    if (shape->Empty()) return nullptr;
    return shape;
}

}  // namespace kv
