/*
 * Supplies the collision shape for an assigned mesh. SetMesh stores the mesh and marks the
 * collider dirty; the world later calls BuildShape, which takes the shape prepared in advance if
 * it fits, or makes one through PrepareShape.
 */
#include "platform/physics/MeshCollider.h"

#include "platform/physics/GridMeshShape.h"

namespace kv {

MeshCollider::MeshCollider() = default;
MeshCollider::MeshCollider(const MeshCollider& o) : Behaviour(o), sharedMesh_(o.sharedMesh_), version_(o.version_) {}
MeshCollider::~MeshCollider() { LeaveWorld(); }

// Defined here because the header only declares btCollisionShape, which the owning pointer must
// see in full to delete.
MeshCollider::PreparedShape::PreparedShape() = default;
MeshCollider::PreparedShape::PreparedShape(PreparedShape&&) noexcept = default;
MeshCollider::PreparedShape& MeshCollider::PreparedShape::operator=(PreparedShape&&) noexcept = default;
MeshCollider::PreparedShape::~PreparedShape() = default;

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh) {
    prepared_ = {};
    sharedMesh_ = std::move(mesh);
    ++version_;
    MarkShapeDirty();
}

void MeshCollider::SetMesh(std::shared_ptr<const Mesh> mesh, PreparedShape prepared) {
    SetMesh(std::move(mesh));
    // Stored last, since the other SetMesh clears prepared_.
    prepared_ = std::move(prepared);
}

MeshCollider::PreparedShape MeshCollider::PrepareShape(const Mesh& m, glm::vec3 scale) {
    PreparedShape out;
    out.scale = scale;
    if (m.VertexCount() == 0) return out;
    std::vector<std::span<const int>> lists;
    for (int s = 0; s < m.SubMeshCount(); ++s) lists.emplace_back(m.GetTriangles(s));
    // The shape keeps its own copy of the triangles, so the mesh may be dropped afterwards.
    auto shape = std::make_unique<GridMeshShape>(m.GetVertices(), lists, scale);
    if (!shape->Empty()) out.shape = std::move(shape);
    return out;
}

std::unique_ptr<btCollisionShape> MeshCollider::BuildShape(glm::vec3 scale, glm::vec3& offset) {
    offset = glm::vec3(0);
    // Taken out whether it fits or not, so it serves one rebuild at most; a later change of scale
    // builds from sharedMesh_ again.
    PreparedShape prepared = std::move(prepared_);
    prepared_ = {};
    if (!HasShape()) return nullptr;
    if (prepared.shape && prepared.scale == scale) return std::move(prepared.shape);
    return PrepareShape(*sharedMesh_, scale).shape;
}

}  // namespace kv
