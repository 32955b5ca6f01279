/*
 * Checks the mesh container: vertices, UVs and per-sub-mesh triangle lists go in, and normals are
 * computed from them or supplied. Each accepted change raises a version number, while a refused
 * one logs an error and leaves both data and version alone. Triangles refer to vertices by index,
 * so vertices are set first and a sub-mesh must exist before it gets triangles. Replace swaps all
 * the lists in one call, and normals it is not given are worked out when they are read.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "platform/Log.h"
#include "platform/Mesh.h"

namespace kv {
namespace {

TEST(MeshData, NormalsAreAreaWeightedAndNormalized) {
    // Two triangles share vertex 0: a large one facing +z and a small one facing +x.
    Mesh m;
    const std::array<glm::vec3, 5> v = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 1, 0}, {0, 0, 1}}};
    m.SetVertices(v);
    // The unnormalized cross products already carry the area weight: (4,0,0) x (0,4,0) = (0,0,16)
    // and (0,1,0) x (0,0,1) = (1,0,0). Their sum at vertex 0 is (1,0,16); normalizing each face
    // first would give an even 1:1 lean instead.
    const std::array<int, 6> t = {0, 1, 2, 0, 3, 4};
    m.SetTriangles(t, 0);
    m.RecalculateNormals();
    const auto& n = m.GetNormals();
    ASSERT_EQ(n.size(), 5u);
    // Vertices 1 and 3 each belong to one triangle, so they get that face's normal unchanged.
    EXPECT_EQ(n[1], glm::vec3(0, 0, 1));
    EXPECT_EQ(n[3], glm::vec3(1, 0, 0));
    // Areas 8 and 0.5: the shared normal leans 16:1 towards +z.
    const glm::vec3 expected = glm::normalize(glm::vec3(1, 0, 16));
    EXPECT_NEAR(n[0].x, expected.x, 1e-6f);
    EXPECT_NEAR(n[0].z, expected.z, 1e-6f);
    EXPECT_NEAR(glm::length(n[0]), 1.0f, 1e-6f);
}

TEST(MeshData, UnusedVerticesGetZeroNormals) {
    Mesh m;
    const std::array<glm::vec3, 4> v = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}};
    m.SetVertices(v);
    const std::array<int, 3> t = {0, 1, 2};
    m.SetTriangles(t, 0);
    m.RecalculateNormals();
    // No triangle touches vertex 3, so its sum is the zero vector. It has to stay zero, since
    // dividing it by its length of 0 would give NaN.
    EXPECT_EQ(m.GetNormals()[3], glm::vec3(0.0f));
}

TEST(MeshData, EveryChangeBumpsTheVersion) {
    Mesh m;
    const std::array<glm::vec3, 3> v = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const std::array<int, 3> t = {0, 1, 2};
    const std::array<glm::vec2, 3> uv = {{{0, 0}, {1, 0}, {0, 1}}};
    std::uint64_t last = m.Version();
    // Compares with the version seen at the previous check and then moves on to the current one,
    // so each call covers only the change made just before it.
    auto bumped = [&] {
        const bool b = m.Version() > last;
        last = m.Version();
        return b;
    };
    m.SetVertices(v);
    EXPECT_TRUE(bumped());
    m.SetSubMeshCount(2);
    EXPECT_TRUE(bumped());
    // Sub-mesh 1 exists only because the count was raised to 2 above; on a new mesh this call
    // would be refused.
    m.SetTriangles(t, 1);
    EXPECT_TRUE(bumped());
    m.SetUVs(uv);
    EXPECT_TRUE(bumped());
    m.RecalculateNormals();
    EXPECT_TRUE(bumped());
    m.Clear();
    EXPECT_TRUE(bumped());
    EXPECT_EQ(m.VertexCount(), 0);
    // Clearing returns to one empty sub-mesh, not to none, so sub-mesh 0 can be filled again
    // straight away.
    EXPECT_EQ(m.SubMeshCount(), 1);
    EXPECT_TRUE(m.GetTriangles(0).empty());
    EXPECT_TRUE(m.GetUVs().empty());
}

TEST(MeshData, BadTrianglesAreRefusedAndLogged) {
    Mesh m;
    const std::array<glm::vec3, 3> v = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    m.SetVertices(v);
    const std::array<int, 3> good = {0, 1, 2};
    m.SetTriangles(good, 0);
    // Taken after the valid setup, so any rise from here on would come from a call that should
    // have been refused.
    const std::uint64_t version = m.Version();
    LogCapture log;
    const std::array<int, 3> outside = {0, 1, 3};
    const std::array<int, 3> negative = {0, -1, 2};
    const std::array<int, 2> partial = {0, 1};
    m.SetTriangles(outside, 0);
    m.SetTriangles(negative, 0);
    m.SetTriangles(partial, 0);
    m.SetTriangles(good, 1);   // no such sub-mesh
    m.SetSubMeshCount(0);
    const std::array<glm::vec3, 2> fewer = {{{0, 0, 0}, {1, 0, 0}}};
    m.SetVertices(fewer);   // the triangles use vertex 2
    // One error for each refused call: index 3 of 3 vertices, index -1, a list not divisible by
    // three, sub-mesh 1 of 1, a count of 0, and too few vertices for the existing triangles.
    EXPECT_EQ(log.Count(LogLevel::Error), 6u);
    EXPECT_EQ(m.Version(), version);
    EXPECT_EQ(m.GetTriangles(0), std::vector<int>(good.begin(), good.end()));
    EXPECT_EQ(m.VertexCount(), 3);
    // Reading a sub-mesh that does not exist gives an empty list.
    EXPECT_TRUE(m.GetTriangles(5).empty());
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

TEST(MeshReplace, TakesEveryListAtOnceWithGivenOrLazyNormals) {
    Mesh m;
    const std::vector<glm::vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<glm::vec2> uv = {{0, 0}, {1, 0}, {0, 1}};
    const std::vector<int> tri = {0, 1, 2};
    const std::vector<glm::vec3> up(3, glm::vec3(0, 0, 1));
    // An empty list still counts as a sub-mesh, which makes the count 2. The spans only view tri,
    // so it must stay alive through the calls.
    const std::span<const int> two[2] = {tri, {}};
    const std::uint64_t before = m.Version();
    m.Replace(v, uv, up, two);
    EXPECT_EQ(m.Version(), before + 2) << "the lists, then the normals";
    EXPECT_EQ(m.SubMeshCount(), 2);
    EXPECT_EQ(m.GetTriangles(0), tri);
    EXPECT_EQ(m.GetUVs(), uv);
    EXPECT_EQ(m.GetNormals(), up);

    const std::span<const int> one[1] = {tri};
    // Empty UVs remove the old ones, while empty normals mean "compute them": the triangle's edges
    // (1,0,0) and (0,1,0) have the cross product (0,0,1), which equals up.
    m.Replace(v, {}, {}, one);
    EXPECT_EQ(m.SubMeshCount(), 1);
    EXPECT_TRUE(m.GetUVs().empty());
    EXPECT_EQ(m.GetNormals(), up) << "recomputed when read";

    LogCapture log;
    // Two normals for three vertices. The list is refused as a whole and not applied to the first
    // two.
    const std::vector<glm::vec3> wrong(2, glm::vec3(0, 0, 1));
    m.SetNormals(wrong);
    EXPECT_EQ(m.GetNormals(), up) << "a wrong count is ignored";
    EXPECT_FALSE(log.Entries().empty());
}

}  // namespace
}  // namespace kv
