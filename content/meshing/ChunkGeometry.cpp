#include "content/meshing/ChunkGeometry.h"

#include <string>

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

std::span<const int> ChunkGeometry::Triangles(int section, int submesh) const {
    const auto m = triangles_.size();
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
            case MeshDiagnosticKind::invalidId:
                Log::Error("Kavelt: Invalid voxel id: " + id);
                break;
        }
    }
}

void FillRenderMesh(const ChunkGeometry& geometry, int section, Mesh& mesh) {
    mesh.Clear();
    mesh.SetVertices(geometry.Vertices(section));
    mesh.SetSubMeshCount(geometry.SubMeshCount());
    for (int m = 0; m < geometry.SubMeshCount(); ++m)
        mesh.SetTriangles(geometry.Triangles(section, m), m);
    mesh.SetUVs(geometry.UVs(section));
    mesh.RecalculateNormals();
}

void FillColliderMesh(std::span<const glm::vec3> vertices, std::span<const int> triangles,
                      Mesh& mesh) {
    mesh.Clear();
    mesh.SetVertices(vertices);
    mesh.SetTriangles(triangles, 0);
    mesh.RecalculateNormals();
}

}  // namespace kv
