#pragma once
// What the renderer draws: a mesh holder with its mesh and a renderer with its materials.
// Both are plain data here; the GPU side reads them.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Component.h"
#include "platform/Mesh.h"

namespace kv {

struct Material {
    std::string name;
    glm::vec4 color{1, 1, 1, 1};
    std::string texture;  // name of a texture the renderer knows; empty for colour only
};

// Holds the mesh an object shows. Copies of an object share the mesh until one of them edits it.
class MeshHolder : public Behaviour<MeshHolder> {
public:
    MeshHolder() = default;
    MeshHolder(const MeshHolder& o) : Behaviour(o), sharedMesh(o.sharedMesh) {}

    std::shared_ptr<Mesh> sharedMesh;  // null: shows nothing

    bool HasMesh() const { return sharedMesh != nullptr; }
    // This object's own mesh, made on first use (from the shared one, if any).
    Mesh& EditableMesh() {
        if (!ownsMesh_) {
            sharedMesh = sharedMesh ? std::make_shared<Mesh>(*sharedMesh) : std::make_shared<Mesh>();
            ownsMesh_ = true;
        }
        return *sharedMesh;
    }

private:
    bool ownsMesh_ = false;
};

class Renderer : public Behaviour<Renderer> {
public:
    std::vector<Material> materials;
};

struct GraphicsSettings {
    static inline int antiAliasing = 0;  // multisample count; 0 is off
};

}  // namespace kv
