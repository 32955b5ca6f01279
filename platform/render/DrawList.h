#pragma once
// What a frame draws, worked out without a GPU: every enabled Renderer with a mesh on an active
// object, culled by its mesh bounds against the camera's frustum, split into opaque draws and
// see-through draws (material index 1 and up, sorted far to near). The GL renderer and the null
// renderer both build it, so headless runs see the same decisions. Opaque draws go near to far.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "platform/Mesh.h"
#include "platform/Rendering.h"

namespace kv {

class Camera;
class SceneObject;

struct DrawItem {
    const SceneObject* object = nullptr;
    const Mesh* mesh = nullptr;
    int submesh = 0;
    int materialIndex = 0;  // into the renderer's materials; -1 when it has none
    const Material* material = nullptr;  // null: plain white
    glm::mat4 model{1};
    float distance = 0;  // from the camera to the bounds' centre
};

struct Bounds {
    glm::vec3 min{0};
    glm::vec3 max{0};
    bool empty = true;
};

Bounds MeshBounds(const Mesh& mesh);
// True when the box lies wholly outside one plane of the clip volume.
bool OutsideFrustum(const glm::mat4& clipFromLocal, const Bounds& bounds);

class DrawList {
public:
    // The objects of the current runtime's scene that are active and not destroyed.
    static std::vector<SceneObject*> SceneObjects();

    void Build(const std::vector<SceneObject*>& objects, const Camera& camera, float aspect);

    std::vector<DrawItem> opaque;
    std::vector<DrawItem> seeThrough;
    // Every mesh on a holder of an active object this frame, drawn or not (the GPU side frees the others).
    std::vector<std::shared_ptr<Mesh>> meshesInUse;
    int drawnRenderers = 0;
    int culledRenderers = 0;

private:
    struct CachedBounds {
        std::weak_ptr<Mesh> mesh;  // an address can be reused by a later mesh
        std::uint64_t version;
        Bounds bounds;
        std::uint64_t seen;
    };
    const Bounds& BoundsOf(const std::shared_ptr<Mesh>& mesh);
    std::unordered_map<const Mesh*, CachedBounds> bounds_;
    std::uint64_t build_ = 0;
};

}  // namespace kv
