// The whole-cell collider shape of the mesher.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "content/meshing/UnitCubeMesh.h"
#include "platform/Mesh.h"

namespace kv {
namespace {

TEST(UnitCubeMesh, UnitCubeIsClosedAndFacesOutwards) {
    const Mesh& cube = UnitCubeMesh();
    ASSERT_EQ(cube.VertexCount(), 8);
    const auto& v = cube.GetVertices();
    const auto& t = cube.GetTriangles(0);
    ASSERT_EQ(t.size(), 36u);
    // Closed and consistently wound: every directed edge appears once, and its reverse once.
    std::map<std::pair<int, int>, int> edges;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        // The modulo closes the loop from the third corner back to the first. Two triangles wound
        // alike run along their shared edge in opposite directions, so a count of 2 means a
        // flipped neighbour and a missing reverse means a hole.
        for (int k = 0; k < 3; ++k) ++edges[{t[i + k], t[i + (k + 1) % 3]}];
        const glm::vec3 n = glm::cross(v[static_cast<std::size_t>(t[i + 1])] - v[static_cast<std::size_t>(t[i])],
                                       v[static_cast<std::size_t>(t[i + 2])] - v[static_cast<std::size_t>(t[i])]);
        const glm::vec3 centre = (v[static_cast<std::size_t>(t[i])] + v[static_cast<std::size_t>(t[i + 1])] +
                                  v[static_cast<std::size_t>(t[i + 2])]) / 3.0f;
        // With the cube centred on the origin, the vector to a triangle's centre points outwards,
        // and a normal on the same side gives a positive product. The corner check below confirms
        // that centring.
        EXPECT_GT(glm::dot(n, centre), 0.0f) << "triangle " << i / 3;
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1);
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
    for (const glm::vec3& corner : v) EXPECT_EQ(glm::abs(corner), glm::vec3(0.5f));
}

}  // namespace
}  // namespace kv
