/*
 * Builds small voxel scenes, runs the mesher on them and compares the geometry it returns with
 * hand-counted numbers, exact corner positions or a slower reference procedure. A case usually
 * sets block types and voxels on a MesherScene, calls Build with a ChunkMesher, then reads
 * sections, sub-meshes, collider lists and log entries from the result. Scene settings have to be
 * in place before Build, and a LogCapture has to exist before the build whose messages it
 * collects. Parameterised suites hold the rule tables for face culling, borders, colliders and
 * splits, while fixed-seed random chunks cover combinations of them. The last parts compare
 * emitted normals with recomputed ones and a reused reference mesher with a fresh one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "content/meshing/ChunkMesher.h"
#include "content/meshing/UnitCubeMesh.h"
#include "platform/Log.h"
#include "platform/Mesh.h"
#include "tests/content/meshing/MesherScene.h"

namespace kv {
namespace {

using meshtest::MesherScene;
using T = Transparency;

// Half the width of a rendered face within its plane. It exceeds half a cell, so the quads of two
// cells side by side overlap by 0.0002 instead of meeting edge to edge.
constexpr float kE = 0.5001f;
// Distance from the cell centre to the face plane, and the half size of collider quads. It is
// exact in binary, which the comparisons with == and the 0.5 test in the normals case depend on.
constexpr float kH = 0.5f;

// Faces a lone cube yields, in build order.
constexpr Facing kBuildOrder[6] = {Facing::forward, Facing::back, Facing::up,
                                   Facing::down,    Facing::right, Facing::left};

// Unit normal of a facing, the common yardstick for FacingOf and the winding and normal checks.
glm::vec3 Outward(Facing f) {
    switch (f) {
        case Facing::up: return {0, 1, 0};
        case Facing::down: return {0, -1, 0};
        case Facing::right: return {1, 0, 0};
        case Facing::left: return {-1, 0, 0};
        case Facing::forward: return {0, 0, 1};
        case Facing::back: return {0, 0, -1};
    }
    // Reached only by a value outside the six facings. The zero vector has a dot product of 0 with
    // everything, so such a value fails the threshold checks instead of matching a direction.
    return {};
}

// The facing a quad's first triangle points to.
Facing FacingOf(const glm::vec3* quad) {
    // Corners 0, 1 and 3 form the first triangle, so this is its winding normal. For an up face
    // the edges are (2e, 0, 0) and (0, 0, -2e), and their cross product (0, 4e², 0) points up.
    // Swapping the operands would turn each result into the opposite facing.
    const glm::vec3 n = glm::normalize(glm::cross(quad[1] - quad[0], quad[3] - quad[0]));
    // The casts rely on the facings being numbered 0 to 5 without gaps. The counts are indexed by
    // the same numbers.
    for (int f = 0; f < 6; ++f)
        if (glm::dot(n, Outward(static_cast<Facing>(f))) > 0.99f) return static_cast<Facing>(f);
    // Records a failure without leaving the function, so the caller still gets a valid array index
    // and the test goes on to its other checks.
    ADD_FAILURE() << "quad is not axis-aligned";
    return Facing::up;
}

// Number of faces per facing over all sections.
std::array<int, 6> FacesByFacing(const ChunkGeometry& g) {
    // Reads each section as consecutive groups of four vertices. This holds just for scenes of
    // plain cubes: a custom mesh with three vertices would shift every group after it.
    std::array<int, 6> count{};
    for (int s = 0; s < g.SectionCount(); ++s) {
        auto v = g.Vertices(s);
        for (std::size_t i = 0; i + 3 < v.size(); i += 4) ++count[static_cast<int>(FacingOf(&v[i]))];
    }
    return count;
}

// Four vertices per cube face, summed over the sections. Vertices of custom meshes would be
// counted as well, so callers use it on scenes where none are drawn.
int FaceTotal(const ChunkGeometry& g) { return static_cast<int>(g.RenderVertexCount() / 4); }

// Compares element by element with ==, without a tolerance, and names the first index that
// differs. The sizes are compared first because the loop indexes both lists with the length of
// one.
template <class A, class B>
::testing::AssertionResult SameList(const char* what, const A& got, const B& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure()
               << what << ": " << got.size() << " entries, reference has " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == want[i])) return ::testing::AssertionFailure() << what << " differs at " << i;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameAsReference(const ChunkGeometry& g, const reference::Result& r) {
    // The section count has to agree before the loop, which uses the mesher's section number as an
    // index into the reference's sections.
    if (g.SectionCount() != static_cast<int>(r.sections.size()))
        return ::testing::AssertionFailure() << g.SectionCount() << " sections, reference has "
                                             << r.sections.size();
    for (int s = 0; s < g.SectionCount(); ++s) {
        const auto& want = r.sections[static_cast<std::size_t>(s)];
        const std::string at = "section " + std::to_string(s);
        if (auto a = SameList((at + " vertices").c_str(), g.Vertices(s), want.vertices); !a) return a;
        if (auto a = SameList((at + " uvs").c_str(), g.UVs(s), want.uvs); !a) return a;
        // Guards the indexing of want.faces below in the same way, and is repeated per section
        // because the reference keeps a face list per section.
        if (g.SubMeshCount() != static_cast<int>(want.faces.size()))
            return ::testing::AssertionFailure() << "sub-mesh count " << g.SubMeshCount();
        for (int m = 0; m < g.SubMeshCount(); ++m)
            if (auto a = SameList((at + " sub-mesh " + std::to_string(m)).c_str(),
                                  g.Triangles(s, m), want.faces[static_cast<std::size_t>(m)]);
                !a)
                return a;
    }
    // Collider lists belong to the whole chunk rather than to a section, so they are compared
    // once, after the loop.
    if (auto a = SameList("solid vertices", g.SolidColliderVertices(), r.solidVertices); !a) return a;
    if (auto a = SameList("solid triangles", g.SolidColliderTriangles(), r.solidFaces); !a) return a;
    if (auto a = SameList("no-collide vertices", g.NoCollideVertices(), r.noCollideVertices); !a)
        return a;
    return SameList("no-collide triangles", g.NoCollideTriangles(), r.noCollideFaces);
}

// --- Counted cases --------------------------------------------------------------------------

class EmptySpaceNotSolid : public ::testing::TestWithParam<Transparency> {};

// Six faces give 6 * 4 = 24 vertices and 6 * 6 = 36 indices, for rendering and for the solid
// collider alike. The no-collide list stays empty because the block has a solid collider.
TEST_P(EmptySpaceNotSolid, LoneCubeYieldsSixFacesAndTheirColliders) {
    MesherScene scene(4);
    scene.Type(0).VTransparency = GetParam();
    // Sends the faces to the second sub-mesh, which needs materialCount to be 2. The empty
    // sub-mesh 0 then shows that nothing was written to the wrong list.
    scene.Type(1).VSubmeshIndex = 1;
    scene.input.materialCount = 2;
    scene.Set(1, 2, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.SectionCount(), 1);
    EXPECT_EQ(g.Vertices(0).size(), 24u);
    EXPECT_EQ(g.UVs(0).size(), 24u);
    EXPECT_EQ(g.Triangles(0, 1).size(), 36u);
    EXPECT_TRUE(g.Triangles(0, 0).empty());
    EXPECT_EQ(g.SolidColliderVertices().size(), 24u);
    EXPECT_EQ(g.SolidColliderTriangles().size(), 36u);
    EXPECT_TRUE(g.NoCollideVertices().empty());
    EXPECT_EQ(FacesByFacing(g), (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
}

// Solid empty space is left out because it would hide the faces of the cube; the next suite covers
// it.
INSTANTIATE_TEST_SUITE_P(ChunkMesher, EmptySpaceNotSolid,
                         ::testing::Values(T::semiTransparent, T::transparent));

// One lone block in empty space: the transparency given to id 0, that of the block, and the number
// of faces expected.
struct LoneBlockCase {
    Transparency empty;
    Transparency block;
    int faces;
};

class EmptySpaceTransparency : public ::testing::TestWithParam<LoneBlockCase> {};

// With empty space solid, solid and semi-transparent blocks hide every face towards it, while a
// transparent block still shows its faces towards solid neighbours.
TEST_P(EmptySpaceTransparency, DecidesFacesTowardsEmptySpace) {
    const LoneBlockCase c = GetParam();
    MesherScene scene(3);
    scene.Type(0).VTransparency = c.empty;
    scene.Type(1).VTransparency = c.block;
    scene.Set(1, 1, 1, 1);
    ChunkMesher mesher;
    EXPECT_EQ(FaceTotal(scene.Build(mesher)), c.faces);
}

// The table follows two rules. A solid neighbour hides the face unless the block itself is
// transparent, and a transparent neighbour hides the face of a transparent block. Hence
// transparent in transparent gives 0, while transparent in solid gives 6.
INSTANTIATE_TEST_SUITE_P(
    ChunkMesher, EmptySpaceTransparency,
    ::testing::Values(LoneBlockCase{T::transparent, T::solid, 6},
                      LoneBlockCase{T::transparent, T::semiTransparent, 6},
                      LoneBlockCase{T::transparent, T::transparent, 0},
                      LoneBlockCase{T::semiTransparent, T::solid, 6},
                      LoneBlockCase{T::semiTransparent, T::semiTransparent, 6},
                      LoneBlockCase{T::semiTransparent, T::transparent, 6},
                      LoneBlockCase{T::solid, T::solid, 0},
                      LoneBlockCase{T::solid, T::semiTransparent, 0},
                      LoneBlockCase{T::solid, T::transparent, 6}));

struct PairCase {
    Transparency a;
    Transparency b;
    int faces;   // of both blocks together, empty space semi-transparent
};

class AdjacentPair : public ::testing::TestWithParam<PairCase> {};

// The blocks touch along x, so 10 of the 12 faces look at empty space and the two shared ones
// decide the result. The two blocks have different ids, which shows that equal transparency
// matters and not equal id.
TEST_P(AdjacentPair, SharedFacesFollowTransparency) {
    const PairCase c = GetParam();
    MesherScene scene(4);
    scene.Type(1).VTransparency = c.a;
    scene.Type(2).VTransparency = c.b;
    scene.Set(1, 1, 1, 1);
    scene.Set(2, 1, 1, 2);
    ChunkMesher mesher;
    EXPECT_EQ(FaceTotal(scene.Build(mesher)), c.faces);
}

// 12 means both shared faces are drawn, 10 that neither is. Solid next to semi-transparent gives
// 11: the solid block shows its face through the other one, while the semi-transparent face
// against the solid block is hidden.
INSTANTIATE_TEST_SUITE_P(ChunkMesher, AdjacentPair,
                         ::testing::Values(PairCase{T::solid, T::solid, 10},
                                           PairCase{T::transparent, T::transparent, 10},
                                           PairCase{T::transparent, T::semiTransparent, 12},
                                           PairCase{T::semiTransparent, T::semiTransparent, 12},
                                           PairCase{T::solid, T::semiTransparent, 11},
                                           PairCase{T::solid, T::transparent, 12}));

// A single block in a chunk of side 4 whose neighbours are all unloaded, with the expected count
// for each facing.
struct BorderCase {
    int x, y, z;
    bool showBorderFaces;
    std::array<int, 6> faces;   // by Facing: up, down, right, left, forward, back
};

class BorderFaces : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BorderFaces, TowardsUnloadedChunksOnlyWhenShownExceptUp) {
    const BorderCase c = GetParam();
    MesherScene scene(4);
    scene.SetAllLoaded(false);
    scene.input.showBorderFaces = c.showBorderFaces;
    scene.Set(c.x, c.y, c.z, 1);
    ChunkMesher mesher;
    EXPECT_EQ(FacesByFacing(scene.Build(mesher)), c.faces);
}

// At (0, 0, 0) the down, left and back faces lie on the border and vanish when border faces are
// off. At (0, 3, 0) the up face lies on the border too but stays, and down is now an inner face,
// so both are 1.
INSTANTIATE_TEST_SUITE_P(
    ChunkMesher, BorderFaces,
    ::testing::Values(BorderCase{0, 0, 0, false, {1, 0, 1, 0, 1, 0}},
                      BorderCase{0, 0, 0, true, {1, 1, 1, 1, 1, 1}},
                      BorderCase{0, 3, 0, false, {1, 1, 1, 0, 1, 0}},
                      BorderCase{3, 3, 3, false, {1, 1, 0, 1, 0, 1}},
                      BorderCase{3, 3, 3, true, {1, 1, 1, 1, 1, 1}}));

// The voxel at x = 3 of the left chunk touches x = 0 of this one. The left face goes, and the
// other five stay, including the back face's neighbours in empty space.
TEST(ChunkMesher, BorderFacesFollowLoadedNeighbourVoxels) {
    MesherScene scene(4);
    scene.SetNeighbour(Direction::left, 3, 1, 1, 1);   // solid against the block's left face
    scene.Set(0, 1, 1, 1);
    ChunkMesher mesher;
    EXPECT_EQ(FacesByFacing(scene.Build(mesher)), (std::array<int, 6>{1, 1, 1, 0, 1, 1}));
}

// --- Custom blocks ---------------------------------------------------------------------------

// A mesh of one triangle with its own UVs, or of n vertices for the split limits.
Mesh TriangleMesh(int vertices = 3) {
    // Needs at least three vertices because the first three are written by index. Further ones
    // stay at the origin and are used by no triangle, so they add to the vertex count without
    // changing the indices.
    std::vector<glm::vec3> v(static_cast<std::size_t>(vertices), glm::vec3(0.0f));
    v[0] = {0.25f, 0.5f, 0.125f};
    v[1] = {-0.25f, -0.5f, 0.375f};
    v[2] = {0.0f, 0.25f, -0.5f};
    std::vector<glm::vec2> uv(v.size(), glm::vec2(0.5f, 0.75f));
    Mesh m;
    m.SetVertices(v);
    m.SetUVs(uv);
    const std::array<int, 3> tri = {0, 1, 2};
    m.SetTriangles(tri, 0);
    return m;
}

// Puts block 1 on the six sides of a cell. The cell has to lie inside the chunk, away from its
// border. The six blocks touch each other only along edges, so none of them hides a face of
// another.
void Enclose(MesherScene& scene, int x, int y, int z) {
    scene.Set(x + 1, y, z, 1);
    scene.Set(x - 1, y, z, 1);
    scene.Set(x, y + 1, z, 1);
    scene.Set(x, y - 1, z, 1);
    scene.Set(x, y, z + 1, 1);
    scene.Set(x, y, z - 1, 1);
}

// Each surrounding block loses the one face that looks at the middle, which leaves 6 * 5 = 30
// faces or 120 vertices. The custom block would add 3 more if the enclosure test let it through.
TEST(ChunkMesher, CustomBlockEnclosedBySolidsYieldsNothingNotEvenAColliders) {
    const Mesh custom = TriangleMesh();
    MesherScene scene(5);
    BlockTypeInfo& c = scene.Type(3);
    c.VCustomMesh = true;
    c.VMesh = &custom;
    c.VColliderType = ColliderType::mesh;
    scene.Set(2, 2, 2, 3);
    Enclose(scene, 2, 2, 2);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    // Only the six solid blocks, five faces each, each face with its collider quad.
    EXPECT_EQ(g.RenderVertexCount(), 6u * 5 * 4);
    EXPECT_EQ(g.SolidColliderVertices().size(), 6u * 5 * 4);
    EXPECT_TRUE(g.NoCollideVertices().empty());

    // Removing the block above leaves 5 * 5 * 4 = 100 vertices plus the 3 of the mesh. The 8
    // no-collide vertices are the whole cell that a custom block with a mesh collider gets in
    // addition to its mesh.
    scene.Set(2, 3, 2, 0);   // opened at the top: the mesh and both colliders appear
    const ChunkGeometry& open = scene.Build(mesher);
    EXPECT_EQ(open.RenderVertexCount(), 5u * 5 * 4 + 3);
    EXPECT_EQ(open.SolidColliderVertices().size(), 5u * 5 * 4 + 3);
    EXPECT_EQ(open.NoCollideVertices().size(), 8u);
}

// An unloaded neighbour counts as empty space for the enclosure test.
TEST(ChunkMesher, CustomBlockAgainstUnloadedChunkFollowsEmptySpace) {
    const Mesh custom = TriangleMesh();
    for (Transparency empty : {T::semiTransparent, T::solid}) {
        MesherScene scene(4);
        // Id 0 stands for empty space, so its transparency decides whether the unloaded left side
        // closes the cell.
        scene.Type(0).VTransparency = empty;
        BlockTypeInfo& c = scene.Type(3);
        c.VCustomMesh = true;
        c.VMesh = &custom;
        // The left side is the open question here. The five blocks set below close the other
        // sides, so the block counts as enclosed exactly when the unloaded side counts as solid.
        scene.SetLoaded(Direction::left, false);
        scene.Set(0, 1, 1, 3);
        scene.Set(1, 1, 1, 1);
        scene.Set(0, 2, 1, 1);
        scene.Set(0, 0, 1, 1);
        scene.Set(0, 1, 2, 1);
        scene.Set(0, 1, 0, 1);
        ChunkMesher mesher;
        const ChunkGeometry& g = scene.Build(mesher);
        // The number of cube faces need not be known: their indices are a multiple of 6, so a
        // remainder of 3 can come only from the custom triangle.
        const bool built = g.Triangles(0, 0).size() % 6 == 3;   // faces add 6, the mesh 3
        EXPECT_EQ(built, empty != T::solid) << static_cast<int>(empty);
    }
}

// One quarter or half turn and the place where it takes the first vertex of TriangleMesh.
struct RotationCase {
    MeshRotation rotation;
    glm::vec3 first;   // where (0.25, 0.5, 0.125) goes
};

class CustomRotation : public ::testing::TestWithParam<RotationCase> {};

// The mesh is turned about its own origin first and then moved to the voxel, so the expected point
// is the turned vertex plus (1, 2, 0). Render and collider vertices get the same turn. UVs and
// triangle order must stay as they were in the mesh.
TEST_P(CustomRotation, TurnsVerticesAboutTheVerticalAxis) {
    const Mesh custom = TriangleMesh();
    MesherScene scene(3);
    BlockTypeInfo& c = scene.Type(3);
    c.VCustomMesh = true;
    c.VMesh = &custom;
    c.VRotation = GetParam().rotation;
    c.VColliderType = ColliderType::mesh;
    scene.Set(1, 2, 0, 3);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.Vertices(0).size(), 3u);
    const glm::vec3 at(1.0f, 2.0f, 0.0f);
    EXPECT_EQ(g.Vertices(0)[0], GetParam().first + at);
    EXPECT_EQ(g.SolidColliderVertices()[0], GetParam().first + at);
    EXPECT_EQ(g.UVs(0)[0], glm::vec2(0.5f, 0.75f));
    EXPECT_EQ(std::vector<int>(g.Triangles(0, 0).begin(), g.Triangles(0, 0).end()),
              (std::vector<int>{0, 1, 2}));
}

// The height stays 0.5 throughout. A half turn maps (x, z) to (-x, -z), left maps it to (-z, x)
// and right to (z, -x), so left and right undo each other. The values are exact binary fractions
// and are compared exactly, so the turn may not introduce rounding.
INSTANTIATE_TEST_SUITE_P(
    ChunkMesher, CustomRotation,
    ::testing::Values(RotationCase{MeshRotation::none, {0.25f, 0.5f, 0.125f}},
                      RotationCase{MeshRotation::back, {-0.25f, 0.5f, -0.125f}},
                      RotationCase{MeshRotation::left, {-0.125f, 0.5f, 0.25f}},
                      RotationCase{MeshRotation::right, {0.125f, 0.5f, -0.25f}}));

TEST(ChunkMesher, CustomMeshWithoutUVsStillGetsOnePerVertex) {
    Mesh bare = TriangleMesh();
    // Clears the UVs of a copy that keeps its vertices, so the two lists of the mesh differ in
    // length.
    bare.SetUVs({});
    MesherScene scene(3);
    BlockTypeInfo& c = scene.Type(3);
    c.VCustomMesh = true;
    c.VMesh = &bare;
    scene.Set(1, 1, 1, 3);
    // A cube at a lower x is built before the custom block. A missing run of UVs would therefore
    // show up as a UV list shorter than the vertex list.
    scene.Set(0, 1, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.UVs(0).size(), g.Vertices(0).size());
    const auto uvs = g.UVs(0);
    // The custom block is built last, so its three UVs are the tail of the list and have to be
    // filled with zeros.
    for (std::size_t i = uvs.size() - 3; i < uvs.size(); ++i) EXPECT_EQ(uvs[i], glm::vec2(0.0f));
}

// --- Colliders -------------------------------------------------------------------------------

struct ColliderCase {
    bool custom;
    ColliderType collider;
    std::size_t solidVertices;
    std::size_t noCollideVertices;
};

class ColliderKinds : public ::testing::TestWithParam<ColliderCase> {};

// A plain cube gets one collider quad per drawn face, a custom block with a cube collider gets a
// whole cell of 8 vertices, and blocks without a solid collider get such a cell in the no-collide
// list. A custom block with a mesh collider gets both its mesh and the cell.
TEST_P(ColliderKinds, GiveQuadsMeshesOrWholeCells) {
    const ColliderCase c = GetParam();
    const Mesh custom = TriangleMesh();
    MesherScene scene(3);
    BlockTypeInfo& b = scene.Type(1);
    b.VColliderType = c.collider;
    b.VCustomMesh = c.custom;
    // Set for plain cubes as well. With VCustomMesh false the mesh has to be ignored, which the
    // expected counts of the first three rows confirm.
    b.VMesh = &custom;
    scene.Set(1, 1, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    EXPECT_TRUE(g.HasColliders());
    EXPECT_EQ(g.SolidColliderVertices().size(), c.solidVertices);
    EXPECT_EQ(g.NoCollideVertices().size(), c.noCollideVertices);
    // Whole cells are the unit cube moved to the voxel.
    const auto cubeVerts = UnitCubeMesh().GetVertices();
    // Whole cells are in the no-collide list when that list has entries. Otherwise they are in the
    // solid list, but just for a custom block with a cube collider, which is what the condition
    // below selects; quads and mesh colliders are not compared with the cube.
    const auto& cells = c.noCollideVertices ? g.NoCollideVertices() : g.SolidColliderVertices();
    if (c.noCollideVertices || (c.custom && c.collider == ColliderType::cube)) {
        for (std::size_t i = 0; i < cubeVerts.size(); ++i) {
            EXPECT_EQ(cells[i], cubeVerts[i] + glm::vec3(1.0f));
        }
    }
}

// Plain cube with a cube collider: 6 * 4 = 24 quad vertices. A mesh collider on a block without a
// custom mesh yields nothing in either list.
INSTANTIATE_TEST_SUITE_P(ChunkMesher, ColliderKinds,
                         ::testing::Values(ColliderCase{false, ColliderType::cube, 24, 0},
                                           ColliderCase{false, ColliderType::mesh, 0, 0},
                                           ColliderCase{false, ColliderType::none, 0, 8},
                                           ColliderCase{true, ColliderType::cube, 8, 0},
                                           ColliderCase{true, ColliderType::mesh, 3, 8},
                                           ColliderCase{true, ColliderType::none, 0, 8}));

// The index offset of the next cell has to come from the vertex count of the cube in use and not
// from a fixed 8. With 9 vertices per cell, two blocks give 18.
TEST(ChunkMesher, EditorCubeSetsHowFarWholeCellsAdvance) {
    Mesh cube = UnitCubeMesh();
    std::vector<glm::vec3> more(cube.GetVertices());
    more.push_back({0.0f, 0.0f, 0.0f});   // an extra unused vertex
    cube.SetVertices(more);
    MesherScene scene(4);
    scene.Type(1).VColliderType = ColliderType::none;
    scene.input.cube = &cube;
    scene.Set(0, 0, 0, 1);
    scene.Set(2, 0, 0, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.NoCollideVertices().size(), 18u);
    // The cube has 36 indices, so entry 36 is the first index of the second cell: the cube's own
    // first index moved by 9. A step of 8 would make the second cell use a vertex of the first.
    EXPECT_EQ(g.NoCollideTriangles()[36], cube.GetTriangles(0)[0] + 9);
}

// The three blocks cover the three sources of collider geometry: face quads, whole cells and a
// custom mesh. Rendering must not change when colliders are off, hence two cubes of 24 vertices
// plus the 3 of the mesh.
TEST(ChunkMesher, WithoutCollidersNoColliderGeometry) {
    const Mesh custom = TriangleMesh();
    MesherScene scene(4);
    scene.input.generateColliders = false;
    scene.Type(2).VColliderType = ColliderType::none;
    BlockTypeInfo& c = scene.Type(3);
    c.VCustomMesh = true;
    c.VMesh = &custom;
    c.VColliderType = ColliderType::mesh;
    scene.Set(0, 0, 0, 1);
    scene.Set(2, 0, 0, 2);
    scene.Set(0, 2, 0, 3);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    EXPECT_FALSE(g.HasColliders());
    EXPECT_EQ(g.RenderVertexCount(), 2u * 24 + 3);
    EXPECT_TRUE(g.SolidColliderVertices().empty());
    EXPECT_TRUE(g.SolidColliderTriangles().empty());
    EXPECT_TRUE(g.NoCollideVertices().empty());
    EXPECT_TRUE(g.NoCollideTriangles().empty());
}

// --- Textures --------------------------------------------------------------------------------

struct TileCase {
    bool customSides;
    std::vector<glm::vec2> tiles;
    std::array<float, 6> column;   // tile column per Facing
};

class FaceTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(FaceTiles, PickTheTileOfEachFace) {
    const TileCase c = GetParam();
    MesherScene scene(3);
    scene.Type(1).VCustomSides = c.customSides;
    scene.Type(1).VTexture = c.tiles;
    scene.input.textureUnit = 0.125f;
    scene.Set(1, 1, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.UVs(0).size(), 24u);
    // Quads arrive in build order while the expected columns are indexed by facing, so kBuildOrder
    // translates. The first UV of a quad carries the left edge of its tile, which is 0.125 times
    // the column; column 3 gives 0.375.
    for (int i = 0; i < 6; ++i) {
        const auto f = static_cast<std::size_t>(kBuildOrder[i]);
        EXPECT_EQ(g.UVs(0)[static_cast<std::size_t>(i) * 4].x, 0.125f * c.column[f]) << "facing " << f;
    }
}

// Without custom sides the first tile serves all faces even when more are given. With custom sides
// and fewer than six tiles, the facings beyond the list use its last entry, so a single tile
// covers the whole cube.
INSTANTIATE_TEST_SUITE_P(
    ChunkMesher, FaceTiles,
    ::testing::Values(
        // Three tiles: up, down, right use their own; left, forward, back the third.
        TileCase{true, {{1, 0}, {2, 0}, {3, 0}}, {1, 2, 3, 3, 3, 3}},
        TileCase{false, {{1, 0}, {2, 0}, {3, 0}}, {1, 1, 1, 1, 1, 1}},
        TileCase{true, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, {1, 2, 3, 4, 5, 6}},
        TileCase{true, {{7, 0}}, {7, 7, 7, 7, 7, 7}}));

// The warning is tied to built faces: five from the block with a covered top and six from the free
// one make 11. A hidden face looks up no tile and logs nothing.
TEST(ChunkMesher, BlockWithoutTexturesWarnsPerFaceAndUsesTheFirstTile) {
    MesherScene scene(4);
    scene.Type(4).VTexture.clear();
    scene.Set(1, 1, 1, 4);
    scene.Set(1, 2, 1, 1);   // hides one face of block 4
    scene.Set(3, 3, 3, 4);
    LogCapture log;
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    const std::string warning = "Kavelt: Block 4 has no defined textures! Using default texture.";
    // Asserted before the loop so that an empty log cannot pass as a log of correct entries.
    ASSERT_EQ(log.Entries().size(), 11u);
    for (const LogEntry& e : log.Entries()) {
        EXPECT_EQ(e.level, LogLevel::Warning);
        EXPECT_EQ(e.text, warning);
    }
    ASSERT_FALSE(g.Diagnostics().empty());
    EXPECT_EQ(g.Diagnostics()[0].kind, MeshDiagnosticKind::missingTextures);
    EXPECT_EQ(g.UVs(0)[0], glm::vec2(0.0f, 1.0f));   // (umin, vmax) of tile (0, 0)
}

// The voxel has three different coordinates and the tile two, so a mix-up of axes or of u and v
// gives a wrong number instead of cancelling out.
TEST(ChunkMesher, CornersAndUVsOfEveryFacing) {
    MesherScene scene(8);
    scene.Type(1).VTexture = {{2.0f, 1.0f}};
    scene.input.textureUnit = 0.25f;
    scene.input.texturePadding = 0.01f;
    scene.Set(3, 4, 5, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.Vertices(0).size(), 24u);

    const float x = 3, y = 4, z = 5, e = kE, h = kH;
    // Indexed by facing, each row listing corners 0 to 3 in the order the mesher emits them. The
    // normal axis uses h and the two axes within the face use e.
    const std::array<std::array<glm::vec3, 4>, 6> corners = {{
        {{{x - e, y + h, z + e}, {x + e, y + h, z + e}, {x + e, y + h, z - e}, {x - e, y + h, z - e}}},
        {{{x - e, y - h, z - e}, {x + e, y - h, z - e}, {x + e, y - h, z + e}, {x - e, y - h, z + e}}},
        {{{x + h, y + e, z - e}, {x + h, y + e, z + e}, {x + h, y - e, z + e}, {x + h, y - e, z - e}}},
        {{{x - h, y + e, z + e}, {x - h, y + e, z - e}, {x - h, y - e, z - e}, {x - h, y - e, z + e}}},
        {{{x + e, y + e, z + h}, {x - e, y + e, z + h}, {x - e, y - e, z + h}, {x + e, y - e, z + h}}},
        {{{x - e, y + e, z - h}, {x + e, y + e, z - h}, {x + e, y - e, z - h}, {x - e, y - e, z - h}}},
    }};
    // The results are compared exactly, so these expressions have to round as the mesher's do;
    // regrouping them may break the test. For tile (2, 1) the pad is 0.0025, which gives about
    // 0.5025 to 0.7475 for u and 0.2525 to 0.4975 for v.
    const float unit = 0.25f, pad = unit * 0.01f;
    const float umin = unit * 2.0f + pad, umax = unit + unit * 2.0f - pad;
    const float vmin = unit * 1.0f + pad, vmax = unit + unit * 1.0f - pad;
    const std::array<glm::vec2, 4> uvs = {{{umin, vmax}, {umax, vmax}, {umax, vmin}, {umin, vmin}}};

    for (int i = 0; i < 6; ++i) {
        const auto f = static_cast<std::size_t>(kBuildOrder[i]);
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = static_cast<std::size_t>(i) * 4 + k;
            EXPECT_EQ(g.Vertices(0)[at], corners[f][k]) << "facing " << f << " corner " << k;
            EXPECT_EQ(g.UVs(0)[at], uvs[k]) << "facing " << f << " corner " << k;
            // Colliders use the exact cell corners.
            glm::vec3 exact = corners[f][k];
            // Snaps each coordinate to the exact half cell on the same side of the centre. With x
            // = 3, a render corner at 3.5001 becomes 3.5 and one at 2.4999 becomes 2.5.
            for (int a = 0; a < 3; ++a) {
                const float centre = glm::vec3(x, y, z)[a];
                exact[a] = exact[a] > centre ? centre + h : centre - h;
            }
            EXPECT_EQ(g.SolidColliderVertices()[at], exact) << "facing " << f << " corner " << k;
        }
        // Two triangles that share the diagonal between corners 1 and 3. The third face has b = 8
        // and indices 8, 9, 11, 9, 10, 11. Colliders of a lone cube use the same numbers, since
        // both lists start at 0.
        const int b = i * 4;
        const std::vector<int> want = {b, b + 1, b + 3, b + 1, b + 2, b + 3};
        const auto tris = g.Triangles(0, 0).subspan(static_cast<std::size_t>(i) * 6, 6);
        EXPECT_EQ(std::vector<int>(tris.begin(), tris.end()), want);
        const auto solid = g.SolidColliderTriangles().subspan(static_cast<std::size_t>(i) * 6, 6);
        EXPECT_EQ(std::vector<int>(solid.begin(), solid.end()), want);
    }
}

TEST(ChunkMesher, EveryTrianglePointsOutOfItsCube) {
    MesherScene scene(3);
    scene.Set(1, 1, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    const glm::vec3 centre(1.0f);
    // Render and collider geometry go through the same loop because the winding rule is the same
    // for both.
    for (auto [verts, tris] : {std::pair{g.Vertices(0), g.Triangles(0, 0)},
                               std::pair{g.SolidColliderVertices(), g.SolidColliderTriangles()}}) {
        ASSERT_EQ(tris.size(), 36u);
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            const glm::vec3 a = verts[static_cast<std::size_t>(tris[t])];
            const glm::vec3 b = verts[static_cast<std::size_t>(tris[t + 1])];
            const glm::vec3 c = verts[static_cast<std::size_t>(tris[t + 2])];
            const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
            // t counts indices and a face has six of them, so t = 0 and t = 3 belong to the first
            // facing and t = 6 starts the second.
            const Facing f = kBuildOrder[t / 6];
            EXPECT_GT(glm::dot(n, Outward(f)), 0.9999f) << "facing " << static_cast<int>(f);
            // The normal alone says nothing about position. This also requires the triangle to lie
            // on the side of the cube that its normal points to.
            EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f - centre), 0.0f);
        }
    }
    // The filled mesh has to carry one normal per vertex, equal to the facing's axis for all four
    // vertices of a quad.
    Mesh render;
    FillRenderMesh(g, 0, render);
    for (std::size_t v = 0; v < 24; ++v)
        EXPECT_GT(glm::dot(render.GetNormals()[v], Outward(kBuildOrder[v / 4])), 0.9999f);
}

// --- Splits ----------------------------------------------------------------------------------

TEST(ChunkMesher, SplitsAfterThe16383rdFaceAndKeepsEveryCollider) {
    // Isolated blocks in a 3D checkerboard: 16384 blocks with six faces each.
    MesherScene scene(32);
    // Cells with an even coordinate sum never share a face, so all six faces of each block are
    // drawn: 16384 * 6 = 98304 faces.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z)
                if ((x + y + z) % 2 == 0) scene.Set(x, y, z, 1);
    ChunkMesher mesher;
    for (int build = 0; build < 2; ++build) {   // a rebuild starts from nothing
        const ChunkGeometry& g = scene.Build(mesher);
        // Six full sections hold 6 * 16383 = 98298 faces, and the remaining 6 go into the seventh.
        // A full section has 65532 vertices; one more face would bring it to 65536.
        ASSERT_EQ(g.SectionCount(), 7);
        for (int s = 0; s < 6; ++s) {
            EXPECT_EQ(g.Vertices(s).size(), 16383u * 4);
            EXPECT_EQ(g.Triangles(s, 0).size(), 16383u * 6);
            EXPECT_EQ(g.Triangles(s, 0).back(), 16383 * 4 - 1);   // local to the section
        }
        EXPECT_EQ(g.Vertices(6).size(), 24u);
        EXPECT_EQ(g.Triangles(6, 0).front(), 0);
        // Colliders are not split. Their list runs on through all sections and its indices grow
        // past the limit of a section, up to 393215.
        EXPECT_EQ(g.SolidColliderVertices().size(), 16384u * 24);
        EXPECT_EQ(g.SolidColliderTriangles().back(), 16384 * 24 - 1);
    }
    EXPECT_TRUE(SameAsReference(mesher.Geometry(), scene.Reference()));
}

// 2730 blocks with six faces make 16380, and the last block adds 3 to reach exactly 16383. The
// expected empty second section shows that the split follows the full face directly, without
// waiting for another one.
TEST(ChunkMesher, SplitExactlyAtTheLastFaceLeavesTheChunkMeshEmpty) {
    MesherScene scene(32);
    scene.SetAllLoaded(false);
    int placed = 0;
    // Steps of two keep the blocks apart, and coordinates from 1 to 29 keep them off the border,
    // so each shows six faces although the neighbour chunks are unloaded. The grid has 15 * 15 *
    // 15 = 3375 places, enough for 2730.
    for (int x = 1; x < 30 && placed < 2730; x += 2)
        for (int y = 1; y < 30 && placed < 2730; y += 2)
            for (int z = 1; z < 30 && placed < 2730; z += 2, ++placed) scene.Set(x, y, z, 1);
    scene.Set(31, 0, 31, 1);   // the last block: only up, left and back are built
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.SectionCount(), 2);
    EXPECT_EQ(g.Vertices(0).size(), 65532u);
    EXPECT_TRUE(g.Vertices(1).empty());
    EXPECT_TRUE(g.Triangles(1, 0).empty());
}

struct CustomSplitCase {
    int first, second;   // vertices of two custom meshes met one after the other
    int sections;
};

class CustomSplit : public ::testing::TestWithParam<CustomSplitCase> {};

// The second mesh is moved to a new section as a whole when the sum would reach 65535. A mesh is
// never divided between sections, so its indices all take the same offset.
TEST_P(CustomSplit, StartsANewSectionBeforeReaching65535) {
    const CustomSplitCase c = GetParam();
    const Mesh a = TriangleMesh(c.first), b = TriangleMesh(c.second);
    MesherScene scene(3);
    scene.Type(3).VCustomMesh = true;
    scene.Type(3).VMesh = &a;
    scene.Type(4).VCustomMesh = true;
    scene.Type(4).VMesh = &b;
    // The meshes lie apart on z in the same row, so the one at z = 0 is built first and c.first
    // fills the section before c.second arrives.
    scene.Set(0, 0, 0, 3);
    scene.Set(0, 0, 2, 4);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.SectionCount(), c.sections);
    EXPECT_EQ(g.Vertices(c.sections - 1).size(),
              static_cast<std::size_t>(c.sections == 2 ? c.second : c.first + c.second));
    // Indices of the last mesh count from the start of its section.
    EXPECT_EQ(g.Triangles(c.sections - 1, 0).back(), c.sections == 2 ? 2 : c.first + 2);
    EXPECT_TRUE(SameAsReference(g, scene.Reference()));
}

// 30000 + 35534 = 65534 still fits, and one vertex more starts a second section. In the last case
// the second mesh has 65535 vertices by itself and is still placed whole in its own section.
INSTANTIATE_TEST_SUITE_P(ChunkMesher, CustomSplit,
                         ::testing::Values(CustomSplitCase{30000, 35534, 1},
                                           CustomSplitCase{30000, 35535, 2},
                                           CustomSplitCase{3, 65535, 2}));

// What the chunk is filled with, what surrounds it, and the faces and no-collide vertices
// expected.
struct UniformCase {
    Transparency transparency;
    ColliderType collider;
    std::uint16_t around;   // what the neighbour chunks hold; 65535: not loaded
    int faces;
    std::size_t noCollideVertices;
};

class UniformChunk : public ::testing::TestWithParam<UniformCase> {};

// Whole chunks of one block, where rows without work are skipped.
TEST_P(UniformChunk, BuildsOnlyWhatTheBlocksShow) {
    const UniformCase c = GetParam();
    MesherScene scene(4);
    scene.Type(2).VTransparency = c.transparency;
    scene.Type(2).VColliderType = c.collider;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            for (int z = 0; z < 4; ++z) scene.Set(x, y, z, 2);
    // 65535 is a marker in this table and is not written into the neighbours as a voxel id.
    if (c.around == 65535)
        scene.SetAllLoaded(false);
    else
        scene.FillNeighbours(c.around);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    EXPECT_EQ(FaceTotal(g), c.faces);
    EXPECT_EQ(g.NoCollideVertices().size(), c.noCollideVertices);
    // The counts in the table do not show positions or order, so the full lists are compared with
    // the reference as well.
    EXPECT_TRUE(SameAsReference(g, scene.Reference()));
}

// A side of the chunk has 4 * 4 = 16 faces, so empty surroundings give 6 * 16 = 96, and unloaded
// ones leave just the 16 on top. Semi-transparent blocks hide nothing from each other: 64 * 6 =
// 384. Transparent blocks without a collider draw no face yet need 64 * 8 = 512 vertices, so a row
// may not be skipped merely because it shows no faces.
INSTANTIATE_TEST_SUITE_P(
    ChunkMesher, UniformChunk,
    ::testing::Values(UniformCase{T::solid, ColliderType::cube, 2, 0, 0},
                      UniformCase{T::solid, ColliderType::cube, 1, 0, 0},
                      UniformCase{T::solid, ColliderType::cube, 0, 6 * 16, 0},
                      UniformCase{T::solid, ColliderType::cube, 65535, 16, 0},
                      UniformCase{T::semiTransparent, ColliderType::cube, 2, 6 * 64, 0},
                      UniformCase{T::transparent, ColliderType::cube, 2, 0, 0},
                      UniformCase{T::transparent, ColliderType::none, 2, 0, 64 * 8},
                      UniformCase{T::transparent, ColliderType::cube, 1, 6 * 16, 0}));

// --- Failures and fallbacks ------------------------------------------------------------------

TEST(ChunkMesher, IdsWithoutBlockTypeAreReportedOnceAndDrawnAsEmptySpace) {
    MesherScene scene(4);
    scene.RemoveType(2);
    scene.Set(0, 0, 0, 2);
    scene.Set(1, 0, 0, 1);   // its left face looks at id 2
    scene.Set(2, 0, 0, 2);
    scene.Set(3, 3, 3, 900);
    LogCapture log;
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    EXPECT_EQ(FaceTotal(g), 6);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Kavelt: Invalid voxel id: 2"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Kavelt: Invalid voxel id: 900"));
}

// Unlike an unknown id, this error is logged for each voxel, hence two entries. The collider type
// none would give a whole cell, but the block is skipped before that, and the cube at (2, 0, 0) is
// still built.
TEST(ChunkMesher, CustomBlockWithoutMeshIsSkippedWithAnErrorEachTime) {
    MesherScene scene(4);
    scene.Type(3).VCustomMesh = true;
    scene.Type(3).VColliderType = ColliderType::none;
    scene.Set(0, 0, 0, 3);
    scene.Set(0, 0, 2, 3);
    scene.Set(2, 0, 0, 1);
    LogCapture log;
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    EXPECT_EQ(FaceTotal(g), 6);
    EXPECT_TRUE(g.NoCollideVertices().empty());
    ASSERT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_EQ(log.Entries()[0].text,
              "Kavelt: The voxel id 3 uses a custom mesh, but no mesh has been assigned!");
}

// With two materials, index 5 becomes 1 and index -1 becomes 0, so no faces are lost and no list
// is accessed out of range.
TEST(ChunkMesher, SubMeshIndicesOutsideTheMaterialsUseTheNearestOne) {
    MesherScene scene(4);
    scene.input.materialCount = 2;
    scene.Type(2).VSubmeshIndex = 5;
    scene.Type(3).VSubmeshIndex = -1;
    scene.Set(0, 0, 0, 2);
    scene.Set(2, 2, 2, 3);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    ASSERT_EQ(g.SubMeshCount(), 2);
    EXPECT_EQ(g.Triangles(0, 1).size(), 36u);
    EXPECT_EQ(g.Triangles(0, 0).size(), 36u);
    // Sub-meshes of a section share its vertex list. Block 3 opens its own index list, but its
    // vertices follow the 24 of block 2.
    EXPECT_EQ(g.Triangles(0, 0)[0], 24);   // block 3 comes second

    // Zero materials still give one sub-mesh, so there is always a list to put triangles in.
    scene.input.materialCount = 0;
    EXPECT_EQ(scene.Build(mesher).SubMeshCount(), 1);
}

// Calls the mesher directly, since this input is deliberately inconsistent: 100 voxels for a side
// of 4. The result is still well formed, with one empty section and one logged error, so callers
// can read it as usual.
TEST(ChunkMesher, PaddedCopyOfTheWrongSizeBuildsNothing) {
    std::vector<std::uint16_t> padded(100, 1);
    ChunkMeshInput input;
    input.side = 4;
    input.padded = padded;
    BlockPropsTable table;
    LogCapture log;
    ChunkMesher mesher;
    const ChunkGeometry& g = mesher.Build(input, table);
    EXPECT_EQ(g.SectionCount(), 1);
    EXPECT_EQ(g.RenderVertexCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// --- Against the reference procedure -----------------------------------------------------------

// A block table with every kind of block, and chunks of random voxels around it.
void AddEveryKind(MesherScene& scene, const Mesh& custom, const Mesh& customNoUV) {
    // Each id differs in some setting, so random voxels bring different rules together. The meshes
    // are stored by pointer and have to outlive the builds of the scene.
    scene.Type(1).VTexture = {{1, 0}};
    scene.Type(2).VTransparency = T::semiTransparent;
    scene.Type(2).VSubmeshIndex = 1;
    scene.Type(3).VTransparency = T::transparent;
    scene.Type(3).VColliderType = ColliderType::none;
    scene.Type(4).VColliderType = ColliderType::mesh;
    scene.Type(4).VCustomSides = true;
    scene.Type(4).VTexture = {{1, 2}, {2, 2}, {3, 2}};
    for (std::uint16_t id : {5, 6, 7, 8}) {
        BlockTypeInfo& c = scene.Type(id);
        c.VCustomMesh = true;
        // Id 8 has no mesh and takes the error path, id 7 has a mesh without UVs, and 5 and 6 use
        // the complete one.
        c.VMesh = id == 8 ? nullptr : id == 7 ? &customNoUV : &custom;
        // The remainders spread the settings: ids 5, 6 and 7 get rotations 1, 2 and 3, and
        // collider and transparency values 2, 0 and 1. The casts depend on four rotations and on
        // three values in each of the other two enums.
        c.VRotation = static_cast<MeshRotation>(id % 4);
        c.VColliderType = static_cast<ColliderType>(id % 3);
        c.VTransparency = static_cast<Transparency>(id % 3);
        c.VSubmeshIndex = 2;
    }
    scene.Type(9).VTexture.clear();
    // Always above the material count, which is at most 3 in the random rounds, so this block
    // exercises the fallback to the nearest sub-mesh.
    scene.Type(9).VSubmeshIndex = 7;
    scene.RemoveType(10);
    scene.Type(11).VTransparency = T::transparent;
}

TEST(ChunkMesher, MatchesTheReferenceProcedureOnRandomChunks) {
    // Five vertices and two sub-meshes, where the first triangle goes to sub-mesh 1 and the second
    // replaces the one set in sub-mesh 0. Index order and sub-mesh order therefore differ, which
    // shows in what order the mesher copies them.
    Mesh custom = TriangleMesh(5);
    const std::array<int, 6> twoSubmeshes = {3, 4, 0, 4, 1, 2};
    custom.SetSubMeshCount(2);
    custom.SetTriangles(std::span<const int>(twoSubmeshes).first(3), 1);
    custom.SetTriangles(std::span<const int>(twoSubmeshes).last(3), 0);
    Mesh bare = TriangleMesh(4);
    bare.SetUVs({});
    // Repeated ids are drawn more often: empty space has 4 of the 19 entries and block 1 has 3.
    // The list includes id 10, whose type is removed.
    const std::vector<std::uint16_t> ids = {0, 0, 0, 0, 1, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 40, 65535};

    // The seed is fixed and the standard defines the sequence of this generator, so a failing
    // round can be repeated. All rounds share it: an added or removed draw changes every scene
    // that follows.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; ++round) {
        // Sides run from 3 to 8 and then start again.
        const int side = 3 + round % 6;
        MesherScene scene(side);
        AddEveryKind(scene, custom, bare);
        scene.Type(0).VTransparency = static_cast<Transparency>(rng() % 3);
        auto pick = [&] { return ids[rng() % ids.size()]; };
        // Noise, ground with pockets, and nearly uniform solid or transparent blocks, so that
        // culling, enclosure and whole-row skipping all happen.
        const int density = round % 3;
        // Odd rounds use solid ground and even rounds transparent ground. Together with the three
        // densities the combinations repeat every six rounds.
        const std::uint16_t ground = round % 2 ? 1 : 11;
        auto voxel = [&]() -> std::uint16_t {
            // Keeps about two thirds of the voxels as ground; the next line keeps 31 of 32. With
            // density 0 neither applies and each voxel is picked from the list.
            if (density == 1 && rng() % 3 != 0) return ground;
            if (density == 2 && rng() % 32 != 0) return ground;
            return pick();
        };
        for (int x = 0; x < side; ++x)
            for (int y = 0; y < side; ++y)
                for (int z = 0; z < side; ++z) scene.Set(x, y, z, voxel());
        // About a quarter of the neighbour chunks are unloaded. Their voxels are filled all the
        // same, so a build that reads them despite the flag can differ from the reference.
        for (int d = 0; d < 6; ++d) {
            scene.SetLoaded(static_cast<Direction>(d), rng() % 4 != 0);
            for (int x = 0; x < side; ++x)
                for (int y = 0; y < side; ++y)
                    for (int z = 0; z < side; ++z)
                        scene.SetNeighbour(static_cast<Direction>(d), x, y, z, voxel());
        }
        scene.input.showBorderFaces = rng() % 2;
        scene.input.generateColliders = rng() % 4 != 0;
        // The unit ranges from 1 down to 1/16 and the padding from 0 to 0.04.
        scene.input.textureUnit = 1.0f / static_cast<float>(1 + rng() % 16);
        scene.input.texturePadding = static_cast<float>(rng() % 5) * 0.01f;
        scene.input.materialCount = 1 + static_cast<int>(rng() % 3);
        // In every third round the custom mesh stands in as the cell cube. With 5 vertices instead
        // of 8, it would expose a fixed vertex step in the whole-cell colliders.
        scene.input.cube = round % 3 == 0 ? &custom : nullptr;

        LogCapture mine;
        ChunkMesher mesher;
        const ChunkGeometry& g = scene.Build(mesher);
        // The same capture serves both runs. The mesher's entries have to be copied before Clear,
        // after which the reference logs its own, so that the two lists can be compared in order.
        std::vector<LogEntry> ours = mine.Entries();
        mine.Clear();
        const reference::Result reference = scene.Reference();
        ASSERT_TRUE(SameAsReference(g, reference)) << "round " << round;
        // Equal lengths are asserted first because the loop indexes both lists.
        ASSERT_EQ(ours.size(), mine.Entries().size()) << "round " << round;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].level, mine.Entries()[i].level);
            EXPECT_EQ(ours[i].text, mine.Entries()[i].text);
        }
    }
}

// The large chunk leaves more vertices and other sub-mesh lists behind than the small one needs.
// If Build failed to reset any of it, the single cube would come out with leftover geometry or the
// wrong number of sub-meshes.
TEST(ChunkMesher, ReusedMesherGivesTheSameResultAsAFreshOne) {
    MesherScene big(8), small(4);
    for (int x = 0; x < 8; ++x)
        for (int z = 0; z < 8; ++z) big.Set(x, (x * 3 + z) % 8, z, 1);
    small.Set(1, 1, 1, 1);
    small.Type(1).VSubmeshIndex = 1;
    small.input.materialCount = 3;
    ChunkMesher reused, fresh;
    big.Build(reused);
    const ChunkGeometry& again = small.Build(reused);
    EXPECT_TRUE(SameAsReference(again, small.Reference()));
    const ChunkGeometry& once = small.Build(fresh);
    EXPECT_EQ(again.RenderVertexCount(), once.RenderVertexCount());
    EXPECT_EQ(again.SubMeshCount(), 3);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// --- Normals --------------------------------------------------------------------------------

// A custom block of two triangles that share an edge, so its normals are sums.
Mesh WedgeMesh() {
    // Vertices 0 and 2 belong to both triangles and get the sum of two normals, while 1 and 3 get
    // one. All coordinates stay below 0.5 in size, so the wedge lies inside its cell, which the
    // test below uses to recognise it.
    Mesh m;
    const std::vector<glm::vec3> v = {
        {-0.375f, -0.375f, -0.25f}, {0.375f, -0.25f, -0.375f}, {0.25f, 0.375f, 0.125f}, {-0.375f, 0.125f, 0.375f}};
    m.SetVertices(v);
    const std::array<int, 6> tris = {0, 1, 2, 0, 2, 3};
    m.SetTriangles(tris, 0);
    return m;
}

// The normals the mesher emits are the ones the mesh would recompute from its triangles: cube
// faces their outward axis (to float rounding of the recomputed sums), custom blocks exactly.
TEST(ChunkMesher, EmittedNormalsEqualTheRecomputedOnesInEverySection) {
    const Mesh wedge = WedgeMesh();
    MesherScene scene(32);
    BlockTypeInfo& c = scene.Type(3);
    c.VCustomMesh = true;
    c.VMesh = &wedge;
    // With a turned block, normals left in the mesh's own orientation would fail the comparison.
    c.VRotation = MeshRotation::left;
    std::mt19937 random(7);
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z) {
                // Drawn for every cell, including those left empty, so the sequence does not
                // depend on the checkerboard. About one placed block in eight is a wedge.
                const unsigned r = random() % 8;
                if ((x + y + z) % 2 == 0) scene.Set(x, y, z, r == 0 ? 3 : 1);  // enough faces to split
            }
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    // The claim covers later sections too, where indices start again at 0, so the scene must
    // really have split.
    ASSERT_GT(g.SectionCount(), 1);
    int customVertices = 0;
    for (int s = 0; s < g.SectionCount(); ++s) {
        Mesh emitted;
        FillRenderMesh(g, s, emitted);
        Mesh recomputed;
        // Rebuilds the mesh from the positions and triangles of the section alone. The sub-mesh
        // count is set before the triangles are assigned to those sub-meshes, and the normals come
        // last because they depend on both.
        recomputed.SetVertices(g.Vertices(s));
        recomputed.SetSubMeshCount(g.SubMeshCount());
        for (int m = 0; m < g.SubMeshCount(); ++m) recomputed.SetTriangles(g.Triangles(s, m), m);
        recomputed.RecalculateNormals();
        const auto& got = emitted.GetNormals();
        const auto& want = recomputed.GetNormals();
        ASSERT_EQ(got.size(), want.size());
        const auto verts = g.Vertices(s);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Cube faces lie on a cell's face plane; the wedge's vertices lie inside the cell.
            const glm::vec3 off = glm::abs(verts[i] - glm::round(verts[i]));
            // A cube corner has one coordinate exactly half a cell from the centre, such as 3.5,
            // and rounding it either way leaves 0.5. A coordinate within the face, such as 3.5001,
            // leaves about 0.4999. The wedge reaches at most 0.375, also after its turn, so none
            // of its offsets is 0.5.
            const bool custom = off.x != 0.5f && off.y != 0.5f && off.z != 0.5f;
            if (custom) {
                ++customVertices;
                ASSERT_EQ(got[i], want[i]) << "custom vertex " << i << " of section " << s;
            } else {
                ASSERT_NEAR(got[i].x, want[i].x, 1e-6f) << i;
                ASSERT_NEAR(got[i].y, want[i].y, 1e-6f) << i;
                ASSERT_NEAR(got[i].z, want[i].z, 1e-6f) << i;
            }
        }
    }
    // Without this count, a wrong split between cube and custom vertices could leave the exact
    // comparison unused and the test would still pass.
    EXPECT_GT(customVertices, 100);
}

TEST(ChunkMesher, ColliderMeshesGetTheirNormalsOnlyWhenRead) {
    MesherScene scene(3);
    scene.Set(1, 1, 1, 1);
    ChunkMesher mesher;
    const ChunkGeometry& g = scene.Build(mesher);
    Mesh collider;
    FillColliderMesh(g.SolidColliderVertices(), g.SolidColliderTriangles(), collider);
    // Taken before the normals are first read, so that the later comparison shows whether
    // computing them counted as a change to the mesh.
    const std::uint64_t version = collider.Version();
    // The same vertices and triangles with the normals computed at once, as the expected values
    // for the delayed computation.
    Mesh eager;
    eager.SetVertices(g.SolidColliderVertices());
    eager.SetTriangles(g.SolidColliderTriangles(), 0);
    eager.RecalculateNormals();
    EXPECT_EQ(collider.GetNormals(), eager.GetNormals()) << "computed on the first read";
    EXPECT_EQ(collider.Version(), version) << "reading is no change";
    EXPECT_EQ(collider.GetTriangles(0).size(), 36u);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

// Exact comparison of two reference results, including vertex order. The section counts go first
// because the loop indexes both lists.
bool SameResult(const reference::Result& a, const reference::Result& b) {
    if (a.sections.size() != b.sections.size()) return false;
    for (std::size_t s = 0; s < a.sections.size(); ++s)
        if (a.sections[s].vertices != b.sections[s].vertices || a.sections[s].faces != b.sections[s].faces ||
            a.sections[s].uvs != b.sections[s].uvs)
            return false;
    return a.solidVertices == b.solidVertices && a.solidFaces == b.solidFaces &&
           a.noCollideVertices == b.noCollideVertices && a.noCollideFaces == b.noCollideFaces;
}

// The reference kept for many builds (as its benchmark runs it) gives what a fresh one gives,
// also when a build has fewer sections than the one before.
TEST(ReferenceMesher, AReusedOneBuildsWhatAFreshOneBuilds) {
    MesherScene scene(32);
    // Gives part of the blocks a whole-cell collider, so that both collider lists have content
    // that a later build could fail to clear.
    scene.Type(2).VColliderType = ColliderType::none;
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z)
                if ((x + y + z) % 2 == 0) scene.Set(x, y, z, (x + z) % 5 == 0 ? 2 : 1);
    const reference::World world = scene.ReferenceWorld();  // the mesher keeps a reference to it
    reference::ArrayReferenceMesher reused(world);
    // Held by value, because it is compared again after the second Rebuild and must not change
    // with it.
    const reference::Result first = reused.Rebuild();
    ASSERT_GT(first.sections.size(), 1u);
    EXPECT_TRUE(SameResult(first, scene.Reference()));
    // Leaves the slab from x = 0 to 3 with 4 * 32 * 32 / 2 = 2048 blocks, or 12288 faces, which
    // fit in one section. The world is not made again, so the second Rebuild has to see these
    // edits through the one it was given.
    for (int x = 0; x < 32; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z)
                if (x > 3) scene.Set(x, y, z, 0);
    const reference::Result& second = reused.Rebuild();
    EXPECT_EQ(second.sections.size(), 1u);
    EXPECT_TRUE(SameResult(second, scene.Reference()));
    // Makes sure the edits changed the outcome; otherwise a mesher that returned its old result
    // could pass.
    EXPECT_FALSE(SameResult(second, first));
}

}  // namespace
}  // namespace kv
