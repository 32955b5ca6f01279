/*
 * Works out on the CPU what a frame draws and in which order. Build walks the objects it is given,
 * takes each mesh's box from BoundsOf, drops boxes that OutsideFrustum rejects, and makes one item
 * per submesh that has triangles. The boxes are cached by mesh address and stamped with a build
 * counter, so a later Build can drop the ones it didn't use. Items hold raw pointers into objects,
 * meshes and material arrays, so they are good only while those stay unchanged.
 */
#include "platform/render/DrawList.h"

#include <algorithm>

#include "platform/Camera.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"

namespace kv {

// The first vertex sets both corners; growing from the zero defaults instead would stretch each
// box to the origin. A mesh without vertices keeps empty set.
Bounds MeshBounds(const Mesh& mesh) {
    Bounds b;
    for (const glm::vec3& v : mesh.GetVertices()) {
        if (b.empty) {
            b.min = b.max = v;
            b.empty = false;
        } else {
            b.min = glm::min(b.min, v);
            b.max = glm::max(b.max, v);
        }
    }
    return b;
}

// Each bit of i picks min or max on one axis: corner 5 (binary 101) is max x, min y, max z. The
// test compares with w instead of dividing by it, so corners behind the camera need no special
// case. With w = 2, x = 3 is beyond the right plane and x = 1 is not. A box near a frustum corner
// can be outside and still pass, which only costs a draw.
bool OutsideFrustum(const glm::mat4& clipFromLocal, const Bounds& b) {
    glm::vec4 c[8];
    for (int i = 0; i < 8; ++i) {
        glm::vec3 p((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
        c[i] = clipFromLocal * glm::vec4(p, 1);
    }
    // For each of the six planes: outside when every corner is beyond it.
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {-1.0f, 1.0f}) {
            bool allOut = true;
            for (const glm::vec4& p : c)
                if (sign * p[axis] <= p.w) {
                    allOut = false;
                    break;
                }
            if (allOut) return true;
        }
    return false;
}

std::vector<SceneObject*> DrawList::SceneObjects() {
    Runtime* rt = Runtime::CurrentOrNull();
    return rt ? rt->ActiveObjects() : std::vector<SceneObject*>();
}

// A new entry has seen 0, which build_ never is here because Build increments it first. The
// expired check catches a new mesh at an old address, even when the version numbers agree.
const Bounds& DrawList::BoundsOf(const std::shared_ptr<Mesh>& mesh) {
    CachedBounds& c = bounds_[mesh.get()];
    if (c.seen == 0 || c.mesh.expired() || c.version != mesh->Version())
        c = {mesh, mesh->Version(), MeshBounds(*mesh), 0};
    c.seen = build_;
    return c.bounds;
}

void DrawList::Build(const std::vector<SceneObject*>& objects, const Camera& camera, float aspect) {
    ++build_;
    opaque.clear();
    seeThrough.clear();
    meshesInUse.clear();
    drawnRenderers = culledRenderers = 0;
    const glm::mat4 viewProj = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
    const glm::vec3 eye = camera.transform().position();

    for (SceneObject* o : objects) {
        if (o->IsTemplate() || o->IsDestroyed()) continue;
        auto* holder = o->GetComponent<MeshHolder>();
        if (!holder || !holder->sharedMesh) continue;
        // Recorded before the renderer and frustum tests, so a mesh that is merely out of view
        // counts as in use. A mesh shared by several holders appears several times.
        meshesInUse.push_back(holder->sharedMesh);
        auto* renderer = o->GetComponent<Renderer>();
        if (!renderer || !renderer->enabled || !o->activeInHierarchy()) continue;
        const Mesh& mesh = *holder->sharedMesh;
        const Bounds& b = BoundsOf(holder->sharedMesh);
        if (b.empty) continue;
        const glm::mat4 model = o->transform().LocalToWorld();
        if (OutsideFrustum(viewProj * model, b)) {
            ++culledRenderers;
            continue;
        }
        ++drawnRenderers;
        const float distance = glm::length(glm::vec3(model * glm::vec4((b.min + b.max) * 0.5f, 1)) - eye);
        const int materials = static_cast<int>(renderer->materials.size());
        for (int s = 0; s < mesh.SubMeshCount(); ++s) {
            if (mesh.GetTriangles(s).empty()) continue;
            DrawItem d;
            d.object = o;
            d.mesh = &mesh;
            d.submesh = s;
            // Submeshes beyond the last material share it: with 2 materials, submesh 3 gets index
            // 1 and so goes to the see-through list. Without materials the index is -1 and the
            // draw is opaque.
            d.materialIndex = materials == 0 ? -1 : std::min(s, materials - 1);
            d.material = materials == 0 ? nullptr : &renderer->materials[static_cast<std::size_t>(d.materialIndex)];
            d.model = model;
            d.distance = distance;
            (d.materialIndex >= 1 ? seeThrough : opaque).push_back(d);
        }
    }
    // Near opaque draws first: the depth test then skips most hidden fragments.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance < b.distance; });
    // Blending needs the farthest first. Submeshes of one object have equal distances, and the
    // stable sort keeps them in submesh order.
    std::stable_sort(seeThrough.begin(), seeThrough.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    std::erase_if(bounds_, [&](const auto& kv) { return kv.second.seen != build_; });
}

}  // namespace kv
