#pragma once
// Mesh data: vertices, per-sub-mesh triangle index lists, texture coordinates and normals.
// Pure data, no GPU state: the renderer uploads a mesh again only when Version() has changed.
#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>

namespace kv {

class Mesh {
public:
    Mesh() : triangles_(1) {}

    // Removes all geometry and leaves one empty sub-mesh.
    void Clear();

    // Fewer vertices than the triangles use is logged and ignored (Clear first).
    void SetVertices(std::span<const glm::vec3> vertices);
    const std::vector<glm::vec3>& GetVertices() const { return vertices_; }
    int VertexCount() const { return static_cast<int>(vertices_.size()); }

    // Extra sub-meshes start empty; dropped ones lose their triangles. Below 1 is logged and
    // ignored (a mesh always has at least one sub-mesh).
    void SetSubMeshCount(int count);
    int SubMeshCount() const { return static_cast<int>(triangles_.size()); }

    // Three indices per triangle into the vertices. A sub-mesh out of range, a length that is
    // not a multiple of 3 or an index outside the vertices is logged and leaves the mesh as it was.
    void SetTriangles(std::span<const int> triangles, int submesh);
    // The indices of one sub-mesh; empty for a sub-mesh out of range.
    const std::vector<int>& GetTriangles(int submesh) const;

    void SetUVs(std::span<const glm::vec2> uvs);
    const std::vector<glm::vec2>& GetUVs() const { return uvs_; }

    // Per-vertex normals: the sum of the area-weighted normals of the triangles that use the
    // vertex, normalized; (0, 0, 0) for vertices that no non-degenerate triangle uses.
    void RecalculateNormals();
    // The same normals, computed only if something reads them (collision shapes do not).
    void RecalculateNormalsWhenRead();
    // Normals given by the mesh's builder; a count other than the vertices' is logged and ignored.
    void SetNormals(std::span<const glm::vec3> normals);
    const std::vector<glm::vec3>& GetNormals() const;

    // Replaces the whole mesh with geometry that is valid by construction (a mesh builder's
    // output): the indices are not checked one by one, the lists keep their storage for the
    // next replacement, and the version moves once. Empty normals: computed when read.
    // At least one sub-mesh is kept.
    void Replace(std::span<const glm::vec3> vertices, std::span<const glm::vec2> uvs,
                 std::span<const glm::vec3> normals, std::span<const std::span<const int>> triangleLists);

    // Bumped by every change.
    std::uint64_t Version() const { return version_; }

private:
    void ComputeNormals() const;

    std::vector<glm::vec3> vertices_;
    std::vector<std::vector<int>> triangles_;
    std::vector<glm::vec2> uvs_;
    mutable std::vector<glm::vec3> normals_;
    mutable bool normalsOnRead_ = false;
    std::uint64_t version_ = 0;
};

}  // namespace kv
