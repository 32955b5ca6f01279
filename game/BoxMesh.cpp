/*
 * Builds a unit cube face by face from six normals, giving 24 vertices and 36 indices.
 */
#include "game/BoxMesh.h"

#include <array>
#include <vector>

#include "platform/Mesh.h"

namespace kv {

std::shared_ptr<Mesh> MakeBoxMesh(glm::vec3 shift) {
    static constexpr std::array<glm::vec3, 6> normals = {glm::vec3(1, 0, 0),  glm::vec3(-1, 0, 0), glm::vec3(0, 1, 0),
                                                         glm::vec3(0, -1, 0), glm::vec3(0, 0, 1),  glm::vec3(0, 0, -1)};
    std::vector<glm::vec3> vertices;
    std::vector<int> triangles;
    for (const glm::vec3& n : normals) {
        // Two axes across the face, chosen so (u × v) = n keeps the winding outward.
        const glm::vec3 u = glm::abs(n.y) > 0.5f ? glm::vec3(0, 0, n.y) : glm::vec3(-n.z, 0, n.x);
        // For n = (1, 0, 0), u is (0, 0, 1) and v is (0, -1, 0), and u × v gives n back. Normals
        // along y take the other u, because (-n.z, 0, n.x) would be zero for them.
        const glm::vec3 v = glm::cross(n, u);
        const int base = static_cast<int>(vertices.size());
        const glm::vec3 c = n * 0.5f + shift;
        vertices.push_back(c - u * 0.5f - v * 0.5f);
        vertices.push_back(c + u * 0.5f - v * 0.5f);
        vertices.push_back(c + u * 0.5f + v * 0.5f);
        vertices.push_back(c - u * 0.5f + v * 0.5f);
        for (int i : {0, 1, 2, 0, 2, 3}) triangles.push_back(base + i);
    }
    auto m = std::make_shared<Mesh>();
    m->SetVertices(vertices);
    m->SetTriangles(triangles, 0);
    m->RecalculateNormals();
    return m;
}

const std::shared_ptr<Mesh>& SharedBoxMesh() {
    // Built on the first call; all callers then get the same mesh, so a change made through one
    // shows in the others.
    static const std::shared_ptr<Mesh> mesh = MakeBoxMesh();
    return mesh;
}

}  // namespace kv
