/*
 * Cuts the whole-chunk buffers into per-section views by start offsets, passes those views to
 * meshes, and logs what the build noted. Vertices, UVs and normals share one offset list, so the
 * three buffers must stay parallel, while each sub-mesh has its own index buffer and offsets. The
 * views point into the geometry's buffers and hold only until those change.
 */
#include "content/meshing/ChunkGeometry.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/Mesh.h"

namespace kv {

std::span<const glm::vec3> ChunkGeometry::Vertices(int section) const {
    const auto s = static_cast<std::size_t>(section);
    return vertices_.Span(vertexStarts_[s], vertexStarts_[s + 1]);
}

std::span<const glm::vec2> ChunkGeometry::UVs(int section) const {
    const auto s = static_cast<std::size_t>(section);
    return uvs_.Span(vertexStarts_[s], vertexStarts_[s + 1]);
}

std::span<const glm::vec3> ChunkGeometry::Normals(int section) const {
    const auto s = static_cast<std::size_t>(section);
    return normals_.Span(vertexStarts_[s], vertexStarts_[s + 1]);
}

std::span<const int> ChunkGeometry::Triangles(int section, int submesh) const {
    const auto m = triangles_.size();
    // Offsets form one row per section boundary with one column per sub-mesh, so the end lies m
    // entries after the start. With m = 3, section 1 and submesh 2 run from entry 5 to entry 8.
    const auto at = static_cast<std::size_t>(section) * m + static_cast<std::size_t>(submesh);
    return triangles_[static_cast<std::size_t>(submesh)].Span(triangleStarts_[at],
                                                              triangleStarts_[at + m]);
}

void ChunkGeometry::LogDiagnostics() const {
    for (const MeshDiagnostic& d : diagnostics_) {
        const std::string id = std::to_string(d.id);
        switch (d.kind) {
            case MeshDiagnosticKind::missingTextures:
                for (std::uint32_t i = 0; i < d.count; ++i)
                    Log::Warning("Kavelt: Block " + id +
                                 " has no defined textures! Using default texture.");
                break;
            case MeshDiagnosticKind::missingCustomMesh:
                for (std::uint32_t i = 0; i < d.count; ++i)
                    Log::Error("Kavelt: The voxel id " + id +
                               " uses a custom mesh, but no mesh has been assigned!");
                break;
            // The mesher records each invalid id once per build with count 1, so no loop is
            // needed.
            case MeshDiagnosticKind::invalidId:
                Log::Error("Kavelt: Invalid voxel id: " + id);
                break;
        }
    }
}

void FillRenderMesh(const ChunkGeometry& geometry, int section, Mesh& mesh) {
    constexpr int kInline = 8;
    std::span<const int> inlineLists[kInline];
    std::vector<std::span<const int>> manyLists;
    const int count = geometry.SubMeshCount();
    std::span<std::span<const int>> lists(inlineLists, static_cast<std::size_t>(std::min(count, kInline)));
    // Up to eight lists fit the stack array; more go into the vector, which must outlive lists
    // because lists only views it.
    if (count > kInline) {
        manyLists.resize(static_cast<std::size_t>(count));
        lists = manyLists;
    }
    for (int m = 0; m < count; ++m) lists[static_cast<std::size_t>(m)] = geometry.Triangles(section, m);
    mesh.Replace(geometry.Vertices(section), geometry.UVs(section), geometry.Normals(section), lists);
}

void FillColliderMesh(std::span<const glm::vec3> vertices, std::span<const int> triangles,
                      Mesh& mesh) {
    // Both the solid and the no-collide list arrive here as one span, which becomes sub-mesh 0.
    const std::span<const int> lists[1] = {triangles};
    mesh.Replace(vertices, {}, {}, lists);
}

}  // namespace kv
