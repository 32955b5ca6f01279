#pragma once
// A collider shaped by a mesh (every sub-mesh's triangles). Assigning a mesh rebuilds the shape
// before the next query; an empty mesh or none removes it. The shape is built from the mesh as
// it is then: to change the collider, assign again.
#include <cstdint>
#include <memory>

#include "platform/Mesh.h"
#include "platform/physics/Collider.h"

namespace kv {

class MeshCollider : public Behaviour<MeshCollider, Collider> {
public:
    MeshCollider();
    MeshCollider(const MeshCollider& o);
    ~MeshCollider() override;

    void SetMesh(std::shared_ptr<const Mesh> mesh) {
        sharedMesh_ = std::move(mesh);
        ++version_;
        MarkShapeDirty();
    }
    void Clear() { SetMesh(nullptr); }
    const std::shared_ptr<const Mesh>& SharedMesh() const { return sharedMesh_; }
    bool HasShape() const { return sharedMesh_ && sharedMesh_->VertexCount() > 0; }
    std::uint64_t Version() const { return version_; }  // bumped on every assignment

protected:
    std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) override;

private:
    std::shared_ptr<const Mesh> sharedMesh_;
    std::uint64_t version_ = 0;
};

}  // namespace kv
