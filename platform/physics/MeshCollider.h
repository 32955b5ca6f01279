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
    // A shape made from a mesh ahead of the collider's rebuild, by whoever has the time (a
    // budgeted slice, another thread: it touches nothing shared). The rebuild takes it when the
    // object's scale is still the one it was made for, and builds anew otherwise.
    struct PreparedShape {
        PreparedShape();
        PreparedShape(PreparedShape&&) noexcept;
        PreparedShape& operator=(PreparedShape&&) noexcept;
        ~PreparedShape();
        std::unique_ptr<btCollisionShape> shape;
        glm::vec3 scale{1};
    };
    static PreparedShape PrepareShape(const Mesh& mesh, glm::vec3 scale);

    MeshCollider();
    MeshCollider(const MeshCollider& o);
    ~MeshCollider() override;

    void SetMesh(std::shared_ptr<const Mesh> mesh, PreparedShape prepared);
    void SetMesh(std::shared_ptr<const Mesh> mesh);
    void Clear() { SetMesh(nullptr); }
    const std::shared_ptr<const Mesh>& SharedMesh() const { return sharedMesh_; }
    bool HasShape() const { return sharedMesh_ && sharedMesh_->VertexCount() > 0; }
    std::uint64_t Version() const { return version_; }  // bumped on every assignment

protected:
    std::unique_ptr<btCollisionShape> BuildShape(glm::vec3 scale, glm::vec3& offset) override;

private:
    std::shared_ptr<const Mesh> sharedMesh_;
    PreparedShape prepared_;
    std::uint64_t version_ = 0;
};

}  // namespace kv
