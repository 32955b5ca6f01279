/*
 * Stores vertices, UVs, normals and one triangle list per sub-mesh. Setters that check their input
 * log an error and change nothing when they refuse it. Accepted changes raise version_, so a
 * holder of an older number can tell that the mesh differs. Normals are given, computed at once,
 * or put off until GetNormals.
 */
#include "platform/Mesh.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"

namespace kv {

void Mesh::Clear() {
    vertices_.clear();
    // One empty list stays, so that sub-mesh 0 can still be filled.
    triangles_.assign(1, {});
    uvs_.clear();
    normals_.clear();
    normalsOnRead_ = false;
    ++version_;
}

void Mesh::Replace(std::span<const glm::vec3> vertices, std::span<const glm::vec2> uvs,
                   std::span<const glm::vec3> normals, std::span<const std::span<const int>> triangleLists) {
    vertices_.assign(vertices.begin(), vertices.end());
    uvs_.assign(uvs.begin(), uvs.end());
    triangles_.resize(std::max<std::size_t>(1, triangleLists.size()));
    // Lists are refilled in place, which lets them reuse their storage; with no lists given, the
    // one that remains is emptied.
    for (std::size_t i = 0; i < triangles_.size(); ++i) {
        if (i < triangleLists.size())
            triangles_[i].assign(triangleLists[i].begin(), triangleLists[i].end());
        else
            triangles_[i].clear();
    }
    normals_.clear();
    normalsOnRead_ = false;
    // Raised here as well as in the calls below, so the change counts even if SetNormals refuses a
    // wrong number of normals; the mesh then has none.
    ++version_;
    if (normals.empty())
        RecalculateNormalsWhenRead();
    else
        SetNormals(normals);
}

void Mesh::SetNormals(std::span<const glm::vec3> normals) {
    if (normals.size() != vertices_.size()) {
        Log::Error("Mesh.SetNormals: " + std::to_string(normals.size()) + " normals for " +
                   std::to_string(vertices_.size()) + " vertices.");
        return;
    }
    normals_.assign(normals.begin(), normals.end());
    normalsOnRead_ = false;
    ++version_;
}

void Mesh::RecalculateNormalsWhenRead() {
    normals_.clear();
    normalsOnRead_ = true;
    // The version rises now, because the later computation in GetNormals leaves it alone.
    ++version_;
}

const std::vector<glm::vec3>& Mesh::GetNormals() const {
    // The same result as asking for them at once; reading is not a change of the mesh.
    if (normalsOnRead_) ComputeNormals();
    return normals_;
}

void Mesh::SetVertices(std::span<const glm::vec3> vertices) {
    if (vertices.size() < vertices_.size()) {
        // Triangles must keep pointing at existing vertices.
        int highest = -1;
        for (const auto& list : triangles_)
            for (int index : list) highest = index > highest ? index : highest;
        // A highest index of 7 needs at least 8 vertices; without triangles highest stays -1 and
        // any count passes.
        if (static_cast<std::size_t>(highest + 1) > vertices.size()) {
            Log::Error("Mesh.SetVertices: " + std::to_string(vertices.size()) +
                       " vertices are fewer than the triangles use (" +
                       std::to_string(highest + 1) + "); clear the mesh first.");
            return;
        }
    }
    vertices_.assign(vertices.begin(), vertices.end());
    // Normals describe the old positions; they come back with RecalculateNormals.
    normals_.clear();
    normalsOnRead_ = false;
    ++version_;
}

void Mesh::SetSubMeshCount(int count) {
    if (count < 1) {
        Log::Error("Mesh.SetSubMeshCount: a mesh needs at least one sub-mesh, got " +
                   std::to_string(count) + ".");
        return;
    }
    // Shrinking drops the last lists with their triangles; growing adds empty ones.
    triangles_.resize(static_cast<std::size_t>(count));
    ++version_;
}

void Mesh::SetTriangles(std::span<const int> triangles, int submesh) {
    if (submesh < 0 || submesh >= SubMeshCount()) {
        Log::Error("Mesh.SetTriangles: sub-mesh " + std::to_string(submesh) + " out of range (" +
                   std::to_string(SubMeshCount()) + " sub-meshes).");
        return;
    }
    if (triangles.size() % 3 != 0) {
        Log::Error("Mesh.SetTriangles: index count " + std::to_string(triangles.size()) +
                   " is not a multiple of 3.");
        return;
    }
    // Unsigned compare catches negative indices too.
    const auto limit = static_cast<unsigned>(vertices_.size());
    // All indices are checked before any is copied, so a refused call keeps the old list. With 4
    // vertices, -1 becomes a huge unsigned number and fails the same test as 4.
    for (int index : triangles) {
        if (static_cast<unsigned>(index) >= limit) {
            Log::Error("Mesh.SetTriangles: index " + std::to_string(index) +
                       " is outside the " + std::to_string(limit) + " vertices.");
            return;
        }
    }
    triangles_[static_cast<std::size_t>(submesh)].assign(triangles.begin(), triangles.end());
    ++version_;
}

const std::vector<int>& Mesh::GetTriangles(int submesh) const {
    // Static, because the caller gets a reference that must outlive the call.
    static const std::vector<int> none;
    if (submesh < 0 || submesh >= SubMeshCount()) return none;
    return triangles_[static_cast<std::size_t>(submesh)];
}

void Mesh::SetUVs(std::span<const glm::vec2> uvs) {
    uvs_.assign(uvs.begin(), uvs.end());
    ++version_;
}

void Mesh::RecalculateNormals() {
    ComputeNormals();
    ++version_;
}

void Mesh::ComputeNormals() const {
    // Cleared here, so the next GetNormals does not compute again. Since this method is const, a
    // first read after a deferred request still writes to the mesh.
    normalsOnRead_ = false;
    normals_.assign(vertices_.size(), glm::vec3(0.0f));
    const auto count = vertices_.size();
    for (const auto& list : triangles_) {
        for (std::size_t i = 0; i + 2 < list.size(); i += 3) {
            const auto a = static_cast<std::size_t>(list[i]);
            const auto b = static_cast<std::size_t>(list[i + 1]);
            const auto c = static_cast<std::size_t>(list[i + 2]);
            // Vertices may have shrunk since the triangles were set.
            if (a >= count || b >= count || c >= count) continue;
            // The cross product's length is twice the area: that is the weight.
            const glm::vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            // Vertices shared by several triangles sum their weighted normals: a right triangle
            // with legs of 2 adds a vector of length 4, one with legs of 1 a vector of length 1.
            normals_[a] += n;
            normals_[b] += n;
            normals_[c] += n;
        }
    }
    for (auto& n : normals_) {
        const float length = glm::length(n);
        // A vertex in no triangle, or whose sums cancel, keeps a zero normal instead of a division
        // by zero.
        n = length > 0.0f ? n / length : glm::vec3(0.0f);
    }
}

}  // namespace kv
