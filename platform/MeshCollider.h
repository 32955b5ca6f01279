#pragma once
// A collider shaped by a mesh. The collision world builds its shape from the mesh it is given;
// assigning a new mesh (or none) replaces the shape.
#include <cstdint>
#include <memory>

#include "platform/Component.h"
#include "platform/Mesh.h"

namespace kv {

class MeshCollider : public Behaviour<MeshCollider> {
public:
    bool isTrigger = false;

    void SetMesh(std::shared_ptr<const Mesh> mesh) {
        sharedMesh_ = std::move(mesh);
        ++version_;
    }
    void Clear() { SetMesh(nullptr); }
    const std::shared_ptr<const Mesh>& SharedMesh() const { return sharedMesh_; }
    bool HasShape() const { return sharedMesh_ && sharedMesh_->VertexCount() > 0; }
    std::uint64_t Version() const { return version_; }  // bumped on every assignment

private:
    std::shared_ptr<const Mesh> sharedMesh_;
    std::uint64_t version_ = 0;
};

}  // namespace kv
