#pragma once
// The geometry one chunk mesh build gathered, ready to be handed to meshes and colliders.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

#include "content/meshing/PodBuffer.h"

namespace kv {

class Mesh;

// Something a build met that is logged: per face built without textures, per custom block
// without a mesh, once per build for an id without a block type. Runs of the same event are
// counted in one entry; the entries keep the order in which the build met them.
enum class MeshDiagnosticKind : std::uint8_t { missingTextures, missingCustomMesh, invalidId };

struct MeshDiagnostic {
    MeshDiagnosticKind kind;
    std::uint16_t id;
    std::uint32_t count;
};

// Render geometry comes in sections: a new one starts where a render mesh would grow past its
// vertex limit. Sections 0 … SectionCount() − 2 go to extension child objects, in order; the
// last one (possibly empty) goes to the chunk's own mesh. Triangle indices are local to their
// section. Colliders are not split: one solid and one no-collide list for the whole chunk.
class ChunkGeometry {
public:
    int SectionCount() const { return static_cast<int>(vertexStarts_.size()) - 1; }
    int SubMeshCount() const { return static_cast<int>(triangles_.size()); }

    std::span<const glm::vec3> Vertices(int section) const;
    std::span<const glm::vec2> UVs(int section) const;
    // One per render vertex: a cube face's outward axis, a custom block's normals as the mesh
    // would recompute them (area-weighted, normalized).
    std::span<const glm::vec3> Normals(int section) const;
    std::span<const int> Triangles(int section, int submesh) const;

    // Whether colliders were generated; when not, no collider is to be touched.
    bool HasColliders() const { return hasColliders_; }
    std::span<const glm::vec3> SolidColliderVertices() const { return solidVertices_.Span(); }
    std::span<const int> SolidColliderTriangles() const { return solidTriangles_.Span(); }
    std::span<const glm::vec3> NoCollideVertices() const { return noCollideVertices_.Span(); }
    std::span<const int> NoCollideTriangles() const { return noCollideTriangles_.Span(); }

    std::span<const MeshDiagnostic> Diagnostics() const { return diagnostics_; }
    // Writes the messages the diagnostics stand for, one per counted event.
    void LogDiagnostics() const;

    std::size_t RenderVertexCount() const { return vertices_.size(); }

private:
    friend class ChunkMesher;

    PodBuffer<glm::vec3> vertices_;
    PodBuffer<glm::vec2> uvs_;
    PodBuffer<glm::vec3> normals_;
    std::vector<PodBuffer<int>> triangles_;      // per sub-mesh, all sections in a row
    std::vector<std::uint32_t> vertexStarts_;    // SectionCount() + 1 entries
    std::vector<std::uint32_t> triangleStarts_;  // (SectionCount() + 1) × SubMeshCount()
    bool hasColliders_ = false;
    PodBuffer<glm::vec3> solidVertices_;
    PodBuffer<int> solidTriangles_;
    PodBuffer<glm::vec3> noCollideVertices_;
    PodBuffer<int> noCollideTriangles_;
    std::vector<MeshDiagnostic> diagnostics_;
};

// Replaces mesh with one render section: vertices, one sub-mesh per material, UVs and the
// mesher's normals; the mesh keeps its storage for the next build.
void FillRenderMesh(const ChunkGeometry& geometry, int section, Mesh& mesh);
// Replaces mesh with a single-sub-mesh collider shape; its normals, which collision does not
// read, are computed only if something asks for them.
void FillColliderMesh(std::span<const glm::vec3> vertices, std::span<const int> triangles,
                      Mesh& mesh);

}  // namespace kv
