// The chunk mesh builder component on real chunks with real neighbour links: the meshes and
// colliders it hands over, its child objects (extension meshes past the vertex limit and the
// no-collide collider), the texture lookup of block faces, and the end-of-frame rebuild.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "content/meshing/ChunkExtension.h"
#include "content/meshing/UnitCubeMesh.h"
#include "tests/support/VoxelWorldFixture.h"
#include "platform/Log.h"
#include "platform/physics/MeshCollider.h"
#include "tests/content/meshing/ReferenceChunkMesher.h"

namespace kv {
namespace {

using T = Transparency;

constexpr int kContainerLayer = 3;   // the extension template's own layer, which copies keep

// Block ids of the fixture's table.
enum : std::uint16_t {
    kStone = 1,
    kGrass = 2,      // three tiles, custom sides
    kNoCollide = 3,  // cube shape, collider none
    kTrunk = 6,
    kGlass = 7,      // transparent
    kLeaves = 9,     // semi-transparent, second material
    kPost = 10,      // custom mesh with a mesh collider
    kBare = 11,      // no textures
};

glm::vec3 Outward(Facing f) { return glm::vec3(kDirectionSteps[static_cast<int>(f)].ToVector3()); }

// Faces of a render mesh per facing (up, down, right, left, forward, back), from the winding of
// each quad's first triangle.
std::array<int, 6> FacesByFacing(const Mesh& m) {
    std::array<int, 6> count{};
    const auto& v = m.GetVertices();
    for (int s = 0; s < m.SubMeshCount(); ++s) {
        const auto& t = m.GetTriangles(s);
        for (std::size_t i = 0; i + 5 < t.size(); i += 6) {
            const glm::vec3 a = v[static_cast<std::size_t>(t[i])], b = v[static_cast<std::size_t>(t[i + 1])],
                            c = v[static_cast<std::size_t>(t[i + 2])];
            const glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
            for (int f = 0; f < 6; ++f)
                if (glm::dot(n, Outward(static_cast<Facing>(f))) > 0.99f) ++count[static_cast<std::size_t>(f)];
        }
    }
    return count;
}

// Equal lists, or where they first differ (a plain comparison would print whole meshes).
template <class A, class B>
::testing::AssertionResult SameList(const A& got, const B& want) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " entries, the reference procedure has " << want.size();
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!(got[i] == want[i])) return ::testing::AssertionFailure() << "first difference at entry " << i;
    return ::testing::AssertionSuccess();
}

// A small custom mesh: one quad of four vertices with its own texture coordinates.
Mesh PostMesh() {
    Mesh m;
    const std::vector<glm::vec3> v = {
        {-0.2f, -0.5f, 0.1f}, {0.2f, -0.5f, 0.1f}, {0.2f, 0.5f, 0.1f}, {-0.2f, 0.5f, 0.1f}};
    const std::vector<glm::vec2> uv = {{0.5f, 0.5f}, {0.75f, 0.5f}, {0.75f, 0.75f}, {0.5f, 0.75f}};
    const std::vector<int> t = {0, 2, 1, 0, 3, 2};
    m.SetVertices(v);
    m.SetTriangles(t, 0);
    m.SetUVs(uv);
    return m;
}

// Chunks made straight from the template (empty, unless filled), with a real mesh builder, a
// mesh collider, two materials and the two child templates of a chunk.
class ChunkMeshCreatorTest : public voxeltest::VoxelWorldFixture {
protected:
    ChunkMeshCreatorTest() {
        EnableMeshing();
        chunkTemplate->AddComponent<MeshCollider>();
        chunkTemplate->GetComponent<Renderer>()->materials.push_back(Material{"leaves"});
        generator->bottomBlock = 0;

        container = rt.CreateTemplate("MeshContainer");
        container->SetLayer(kContainerLayer);
        container->AddComponent<MeshHolder>();
        container->AddComponent<Renderer>()->materials = chunkTemplate->GetComponent<Renderer>()->materials;
        container->AddComponent<ChunkExtension>();
        colliderTemplate = rt.CreateTemplate("ChunkCollider");
        colliderTemplate->AddComponent<MeshCollider>();
        colliderTemplate->AddComponent<ChunkExtension>();
        Chunk* c = chunkTemplate->GetComponent<Chunk>();
        c->MeshContainer = container;
        c->ChunkCollider = colliderTemplate;

        Type(kStone).VTexture = {{1, 0}};
        Type(kGrass).VCustomSides = true;
        Type(kGrass).VTexture = {{0, 1}, {2, 0}, {3, 0}};
        Type(kNoCollide).VColliderType = ColliderType::none;
        Type(kNoCollide).VTexture = {{2, 2}};
        Type(kTrunk).VCustomSides = true;
        Type(kTrunk).VTexture = {{1, 1}, {1, 1}, {0, 1}};
        Type(kGlass, T::transparent).VTexture = {{3, 3}};
        Type(kLeaves, T::semiTransparent).VTexture = {{0, 3}};
        Type(kLeaves).VSubmeshIndex = 1;
        Voxel& post = Type(kPost, T::semiTransparent);
        post.VCustomMesh = true;
        post.VMesh = &postMesh;
        post.VColliderType = ColliderType::mesh;
        post.VRotation = MeshRotation::left;
        Type(kBare).VTexture.clear();
    }

    // The block type of id (block 0 stays transparent unless changed before Start).
    Voxel& Type(std::uint16_t id, Transparency transparency = T::solid) {
        return *AddBlock(id, transparency)->GetComponent<Voxel>();
    }

    void Start(int side = 4, const std::function<void(Engine&)>& configure = {}) {
        StartWorld([&](Engine& e) {
            e.lChunkSideLength = side;
            e.lGenerateColliders = true;
            e.lTextureUnit = 0.25f;
            e.lTexturePadding = 0.01f;
            if (configure) configure(e);
        });
    }

    static const Mesh& RenderMesh(const Chunk* c) {
        const MeshHolder* h = c->Object().GetComponent<MeshHolder>();
        EXPECT_TRUE(h && h->HasMesh());
        static const Mesh none;
        return h && h->HasMesh() ? *h->sharedMesh : none;
    }
    static const MeshCollider& Collider(const Chunk* c) { return *c->Object().GetComponent<MeshCollider>(); }
    // Children that have not been destroyed, in creation order.
    static std::vector<SceneObject*> LiveChildren(const Chunk* c) {
        std::vector<SceneObject*> out;
        for (Transform* t : c->transform().Children())
            if (!t->Object().IsDestroyed()) out.push_back(&t->Object());
        return out;
    }
    static std::vector<SceneObject*> Named(const std::vector<SceneObject*>& objects, const std::string& name) {
        std::vector<SceneObject*> out;
        for (SceneObject* o : objects)
            if (o->name == name) out.push_back(o);
        return out;
    }

    // Fills a chunk from a function of world voxel coordinates.
    static void Fill(Chunk* c, const std::function<std::uint16_t(int, int, int)>& voxel) {
        const int s = c->SideLength;
        const Index& at = c->ChunkIndex;
        for (int z = 0; z < s; ++z)
            for (int y = 0; y < s; ++y)
                for (int x = 0; x < s; ++x) c->SetVoxelSimple(x, y, z, voxel(at.x * s + x, at.y * s + y, at.z * s + z));
    }

    SceneObject* container = nullptr;
    SceneObject* colliderTemplate = nullptr;
    Mesh postMesh = PostMesh();
};

// ---- one block -------------------------------------------------------------------------------

TEST_F(ChunkMeshCreatorTest, LoneCubeFillsItsSubMeshAndTheCollider) {
    Type(kLeaves, T::solid);  // a solid block on the second material
    Start();
    Chunk* c = MakeChunk({2, -1, 0});
    c->SetVoxelSimple(1, 2, 1, kLeaves);
    c->RebuildMesh();

    const Mesh& m = RenderMesh(c);
    EXPECT_EQ(m.VertexCount(), 24);
    ASSERT_EQ(m.SubMeshCount(), 2);
    EXPECT_TRUE(m.GetTriangles(0).empty());
    EXPECT_EQ(m.GetTriangles(1).size(), 36u);
    EXPECT_EQ(m.GetUVs().size(), 24u);
    EXPECT_EQ(m.GetNormals().size(), 24u);
    EXPECT_EQ(FacesByFacing(m), (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
    for (const glm::vec3& v : m.GetVertices()) {   // chunk-local, around the voxel's centre
        EXPECT_NEAR(v.x, 1.0f, 0.5001f + 1e-6f);
        EXPECT_NEAR(v.y, 2.0f, 0.5001f + 1e-6f);
        EXPECT_NEAR(v.z, 1.0f, 0.5001f + 1e-6f);
    }

    const MeshCollider& col = Collider(c);
    ASSERT_TRUE(col.SharedMesh());
    EXPECT_EQ(col.SharedMesh()->VertexCount(), 24);
    EXPECT_EQ(col.SharedMesh()->GetTriangles(0).size(), 36u);
    EXPECT_EQ(col.SharedMesh()->GetNormals().size(), 24u);
    EXPECT_TRUE(LiveChildren(c).empty());
    EXPECT_EQ(c->Object().GetComponent<ChunkMeshCreator>()->noCollideCollider, nullptr);
}

// ---- borders ---------------------------------------------------------------------------------

enum class Next { unloaded, air, solid };

struct BorderCase {
    bool showBorderFaces;
    Next left, up;
    std::array<int, 6> faces;   // up, down, right, left, forward, back
};

class MeshCreatorBorderFaces : public ChunkMeshCreatorTest, public ::testing::WithParamInterface<BorderCase> {};

// The block sits at (0, S−1, 1): its left face borders the left chunk, its top face the chunk
// above; the other four face empty space inside the chunk.
TEST_P(MeshCreatorBorderFaces, FollowTheLinkedNeighboursOrTheBorderSetting) {
    const BorderCase k = GetParam();
    Start(4, [&](Engine& e) { e.lShowBorderFaces = k.showBorderFaces; });
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(0, 3, 1, kStone);
    auto neighbour = [&](Next n, Index at, Index cell) {
        if (n == Next::unloaded) return;
        Chunk* o = MakeChunk(at);
        if (n == Next::solid) o->SetVoxelSimple(cell, kStone);
    };
    neighbour(k.left, {-1, 0, 0}, {3, 3, 1});
    neighbour(k.up, {0, 1, 0}, {0, 0, 1});
    c->RebuildMesh();
    EXPECT_EQ(FacesByFacing(RenderMesh(c)), k.faces);
    EXPECT_EQ(c->NeighborChunks[static_cast<int>(Direction::left)] != nullptr, k.left != Next::unloaded)
        << "the rebuild links the registered neighbours";
}

INSTANTIATE_TEST_SUITE_P(
    ChunkMeshCreator, MeshCreatorBorderFaces,
    ::testing::Values(
        // Towards chunks that are not loaded: only up, unless border faces are shown.
        BorderCase{false, Next::unloaded, Next::unloaded, {1, 1, 1, 0, 1, 1}},
        BorderCase{true, Next::unloaded, Next::unloaded, {1, 1, 1, 1, 1, 1}},
        // Towards loaded chunks their voxels decide, whatever the setting.
        BorderCase{false, Next::air, Next::air, {1, 1, 1, 1, 1, 1}},
        BorderCase{true, Next::solid, Next::solid, {0, 1, 1, 0, 1, 1}},
        BorderCase{false, Next::unloaded, Next::solid, {0, 1, 1, 0, 1, 1}}));

// ---- the no-collide child --------------------------------------------------------------------

TEST_F(ChunkMeshCreatorTest, BlockWithoutColliderGetsOneNoCollideChildOnLayer26) {
    Start();
    const glm::quat turn = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    Chunk* c = MakeChunk({1, 0, 0}, turn);
    c->SetVoxelSimple(1, 1, 1, kNoCollide);
    c->SetVoxelSimple(2, 1, 1, kStone);
    c->SetVoxelSimple(1, 2, 2, kNoCollide);
    c->RebuildMesh();

    const std::vector<SceneObject*> children = LiveChildren(c);
    ASSERT_EQ(children.size(), 1u);
    SceneObject* child = children[0];
    EXPECT_EQ(child->name, "ChunkCollider(Clone)");
    EXPECT_EQ(child->layer(), Engine::kNoCollideLayer) << "a chunk extension without renderer";
    EXPECT_EQ(c->Object().GetComponent<ChunkMeshCreator>()->noCollideCollider, child);
    EXPECT_EQ(child->transform().position(), c->transform().position());
    EXPECT_NEAR(std::abs(glm::dot(child->transform().rotation(), c->transform().rotation())), 1.0f, 1e-6f);

    // Whole unit cubes at the two cells, in build order.
    const MeshCollider* noCollide = child->GetComponent<MeshCollider>();
    ASSERT_TRUE(noCollide && noCollide->SharedMesh());
    const Mesh& cube = UnitCubeMesh();
    const auto& v = noCollide->SharedMesh()->GetVertices();
    ASSERT_EQ(v.size(), 2 * cube.GetVertices().size());
    for (std::size_t i = 0; i < cube.GetVertices().size(); ++i) {
        EXPECT_EQ(v[i], cube.GetVertices()[i] + glm::vec3(1, 1, 1));
        EXPECT_EQ(v[i + cube.GetVertices().size()], cube.GetVertices()[i] + glm::vec3(1, 2, 2));
    }
    EXPECT_EQ(noCollide->SharedMesh()->GetTriangles(0).size(), 2 * cube.GetTriangles(0).size());
    // The solid collider holds only the stone's quads (its face towards the other block is hidden).
    EXPECT_EQ(Collider(c).SharedMesh()->VertexCount(), 5 * 4);
    EXPECT_EQ(RenderMesh(c).VertexCount(), (5 + 5 + 6) * 4);

    // Without such blocks the next rebuild leaves no child.
    const std::uint64_t oldId = child->Id();
    c->SetVoxel(1, 1, 1, kStone, true);
    c->SetVoxel(1, 2, 2, 0, true);
    Step();
    EXPECT_TRUE(c->transform().Children().empty());
    EXPECT_EQ(rt.Resolve(oldId), nullptr);
    EXPECT_EQ(c->Object().GetComponent<ChunkMeshCreator>()->noCollideCollider, nullptr);
    EXPECT_EQ(Collider(c).SharedMesh()->VertexCount(), 10 * 4);
}

TEST_F(ChunkMeshCreatorTest, WithoutCollidersNoColliderIsAssignedAndNoChildMade) {
    Start(4, [](Engine& e) { e.lGenerateColliders = false; });
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(1, 1, 1, kNoCollide);
    c->SetVoxelSimple(2, 1, 1, kStone);
    c->RebuildMesh();
    c->RebuildMesh();
    EXPECT_EQ(RenderMesh(c).VertexCount(), 10 * 4);
    EXPECT_EQ(Collider(c).SharedMesh(), nullptr);
    EXPECT_EQ(Collider(c).Version(), 0u) << "never assigned, not even cleared";
    Step();
    EXPECT_TRUE(c->transform().Children().empty());
}

// ---- splits ----------------------------------------------------------------------------------

// Side 32, border faces shown: isolated stone blocks (a 3D checkerboard over x < 11, 5632 blocks,
// 33792 faces), three of them without collider near the start. 16383 faces fill a render mesh:
// two extension children take 2 × 16383 faces, the chunk's own mesh the last 1026.
TEST_F(ChunkMeshCreatorTest, FacesPastTheVertexLimitGoToExtensionChildren) {
    Start(32, [](Engine& e) { e.lShowBorderFaces = true; });
    Chunk* c = MakeChunk({0, 0, 0});
    int blocks = 0;
    for (int x = 0; x < 11; ++x)
        for (int y = 0; y < 32; ++y)
            for (int z = 0; z < 32; ++z)
                if ((x + y + z) % 2 == 0) {
                    c->SetVoxelSimple(x, y, z, kStone);
                    ++blocks;
                }
    ASSERT_EQ(blocks, 5632);
    for (Index i : {Index(0, 0, 0), Index(0, 0, 2), Index(0, 2, 0)}) c->SetVoxelSimple(i, kNoCollide);

    std::vector<std::uint64_t> previous;
    for (int build = 0; build < 2; ++build) {
        if (build == 0) {
            c->RebuildMesh();
            Step();
        } else {
            c->FlagToUpdate();   // rebuilt after this frame, which also removes the old children
            Step();
        }
        const std::vector<SceneObject*> children = LiveChildren(c);
        ASSERT_EQ(children.size(), 3u);
        EXPECT_EQ(c->transform().Children().size(), 3u) << "the old children are gone";
        const std::vector<SceneObject*> parts = Named(children, "MeshContainer(Clone)");
        ASSERT_EQ(parts.size(), 2u);
        for (SceneObject* part : parts) {
            EXPECT_NE(part->GetComponent<ChunkExtension>(), nullptr);
            EXPECT_EQ(part->layer(), kContainerLayer) << "it has a renderer, so it keeps its layer";
            const MeshHolder* h = part->GetComponent<MeshHolder>();
            ASSERT_TRUE(h && h->HasMesh());
            EXPECT_EQ(h->sharedMesh->VertexCount(), 16383 * 4);
            ASSERT_EQ(h->sharedMesh->SubMeshCount(), 2);
            EXPECT_EQ(h->sharedMesh->GetTriangles(0).size(), 16383u * 6);
            EXPECT_TRUE(h->sharedMesh->GetTriangles(1).empty());
            EXPECT_EQ(h->sharedMesh->GetTriangles(0).back(), 16383 * 4 - 1) << "indices local to the part";
        }
        EXPECT_NE(parts[0]->GetComponent<MeshHolder>()->sharedMesh, parts[1]->GetComponent<MeshHolder>()->sharedMesh);
        EXPECT_EQ(RenderMesh(c).VertexCount(), 1026 * 4);
        EXPECT_EQ(RenderMesh(c).GetTriangles(0).front(), 0);

        // Every collider survives the splits: the solid quads of all stone blocks and one
        // no-collide child with all three cubes.
        EXPECT_EQ(Collider(c).SharedMesh()->VertexCount(), (blocks - 3) * 24);
        const std::vector<SceneObject*> noCollide = Named(children, "ChunkCollider(Clone)");
        ASSERT_EQ(noCollide.size(), 1u);
        EXPECT_EQ(noCollide[0]->GetComponent<MeshCollider>()->SharedMesh()->VertexCount(),
                  3 * UnitCubeMesh().VertexCount());

        for (std::uint64_t id : previous) EXPECT_EQ(rt.Resolve(id), nullptr);
        previous.clear();
        for (SceneObject* o : children) previous.push_back(o->Id());
    }
}

// ---- texture tiles ---------------------------------------------------------------------------

TEST_F(ChunkMeshCreatorTest, BlockWithoutTexturesWarnsForEveryFaceBuilt) {
    Start();
    const std::string warning = "Kavelt: Block 11 has no defined textures! Using default texture.";
    {
        LogCapture log;
        EXPECT_EQ(Engine::GetTextureOffset(kBare, Facing::left), glm::vec2(0, 0));
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
        EXPECT_EQ(log.Entries()[0].text, warning);
    }
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(1, 1, 1, kBare);
    c->SetVoxelSimple(1, 2, 1, kStone);   // hides one of its faces
    LogCapture log;
    c->RebuildMesh();
    ASSERT_EQ(log.Entries().size(), 5u);
    for (const LogEntry& e : log.Entries()) {
        EXPECT_EQ(e.level, LogLevel::Warning);
        EXPECT_EQ(e.text, warning);
    }
    // Tile (0, 0), shrunk by the padding: corner 0 of the first face is (umin, vmax).
    EXPECT_EQ(RenderMesh(c).GetUVs()[0], glm::vec2(0.25f * 0.01f, 0.25f - 0.25f * 0.01f));
}

struct TileCase {
    bool customSides;
    std::vector<glm::vec2> tiles;
    std::array<glm::vec2, 6> byFacing;   // up, down, right, left, forward, back
};

class MeshCreatorFaceTiles : public ChunkMeshCreatorTest, public ::testing::WithParamInterface<TileCase> {};

TEST_P(MeshCreatorFaceTiles, PickTheTileOfEachFacing) {
    const TileCase k = GetParam();
    Voxel& type = Type(5);
    type.VCustomSides = k.customSides;
    type.VTexture = k.tiles;
    Start(4, [](Engine& e) { e.lTexturePadding = 0; });
    LogCapture log;
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(Engine::GetTextureOffset(5, static_cast<Facing>(f)), k.byFacing[static_cast<std::size_t>(f)])
            << "facing " << f;

    // The faces of a built block carry those tiles: corner 0 is (u min, v max) of the tile.
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(1, 1, 1, 5);
    c->RebuildMesh();
    const Mesh& m = RenderMesh(c);
    const auto& t = m.GetTriangles(0);
    ASSERT_EQ(t.size(), 36u);
    const auto& v = m.GetVertices();
    auto corner = [&](std::size_t i) { return v[static_cast<std::size_t>(t[i])]; };
    for (std::size_t i = 0; i < t.size(); i += 6) {
        const glm::vec3 n = glm::normalize(glm::cross(corner(i + 1) - corner(i), corner(i + 2) - corner(i)));
        for (int f = 0; f < 6; ++f) {
            if (glm::dot(n, Outward(static_cast<Facing>(f))) < 0.99f) continue;
            const glm::vec2 tile = k.byFacing[static_cast<std::size_t>(f)];
            EXPECT_EQ(m.GetUVs()[static_cast<std::size_t>(t[i])], glm::vec2(0.25f * tile.x, 0.25f + 0.25f * tile.y))
                << "facing " << f;
        }
    }
    EXPECT_TRUE(log.Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    ChunkMeshCreator, MeshCreatorFaceTiles,
    ::testing::Values(
        // Three tiles: up, down and right have their own; left, forward and back use the third.
        TileCase{true, {{1, 0}, {2, 0}, {3, 1}}, {{{1, 0}, {2, 0}, {3, 1}, {3, 1}, {3, 1}, {3, 1}}}},
        TileCase{false, {{1, 0}, {2, 0}, {3, 1}}, {{{1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}}},
        TileCase{true, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}},
                 {{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {0, 2}, {1, 2}}}}));

// ---- the end-of-frame rebuild ----------------------------------------------------------------

struct AfterFrameCase {
    bool generateMeshes, disableMesh, voxelsDone;
    bool rebuilt;
};

class ChunkAfterFrameRebuild : public ChunkMeshCreatorTest, public ::testing::WithParamInterface<AfterFrameCase> {};

TEST_P(ChunkAfterFrameRebuild, RunsForAFlaggedChunkWhenMeshesAreOn) {
    const AfterFrameCase k = GetParam();
    Start(4, [&](Engine& e) { e.lGenerateMeshes = k.generateMeshes; });
    Chunk* c = MakeChunk({0, 0, 0});
    c->SetVoxelSimple(1, 1, 1, kStone);
    c->DisableMesh = k.disableMesh;
    c->VoxelsDone = k.voxelsDone;
    Step();
    EXPECT_FALSE(HasMesh(c)) << "not flagged: nothing is built";
    c->FlagToUpdate();
    Step();
    EXPECT_EQ(HasMesh(c), k.rebuilt);
    EXPECT_EQ(c->FlaggedToUpdate, !k.rebuilt);
    if (k.rebuilt) {
        EXPECT_EQ(RenderMesh(c).VertexCount(), 24);
    }
}

INSTANTIATE_TEST_SUITE_P(ChunkMeshCreator, ChunkAfterFrameRebuild,
                         ::testing::Values(AfterFrameCase{true, false, true, true},
                                           AfterFrameCase{true, true, true, false},
                                           AfterFrameCase{false, false, true, false},
                                           AfterFrameCase{true, false, false, false}));

// ---- the reference procedure on real chunks ----------------------------------------------------

int SurfaceHeight(int wx, int wz) {
    return 8 + static_cast<int>(std::lround(3 * std::sin(wx * 0.31 + wz * 0.17) + 2 * std::cos(wz * 0.43 - wx * 0.11)));
}

// Rolling stone under a grass layer, and a tree (trunk, leaves) standing at (8, 8).
std::uint16_t SurfaceVoxel(int wx, int wy, int wz) {
    const int base = SurfaceHeight(8, 8);
    if (wx == 8 && wz == 8 && wy >= base && wy < base + 4) return kTrunk;
    const int dy = wy - (base + 3);
    if (dy >= -1 && dy <= 1 && std::abs(wx - 8) <= 2 - (dy == 1) && std::abs(wz - 8) <= 2 - (dy == 1)) return kLeaves;
    const int h = SurfaceHeight(wx, wz);
    return wy < h - 1 ? kStone : wy == h - 1 ? kGrass : 0;
}

struct ReferenceCase {
    const char* name;
    int side;
    bool showBorderFaces;
    bool randomBlocks;              // a random mix of every kind of block instead of the surface
    std::vector<Index> neighbours;  // chunks made around the one at the origin
    std::size_t sections;           // render meshes the chunk needs
};

class ReferenceChunkProcedure : public ChunkMeshCreatorTest, public ::testing::WithParamInterface<ReferenceCase> {};

// The component's output (extension meshes in order, its own mesh, its collider and the
// no-collide child) is list for list what the reference procedure gives on the same chunk.
TEST_P(ReferenceChunkProcedure, GivesTheListsTheComponentHandsOver) {
    const ReferenceCase k = GetParam();
    Start(k.side, [&](Engine& e) { e.lShowBorderFaces = k.showBorderFaces; });
    std::mt19937 random(7);
    const std::uint16_t mix[] = {0, 0, 0, 0, kStone, kGrass, kNoCollide, kTrunk, kGlass, kLeaves, kPost, kBare, 40};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(mix) - 1);
    auto voxel = [&](int x, int y, int z) { return k.randomBlocks ? mix[pick(random)] : SurfaceVoxel(x, y, z); };
    Chunk* c = MakeChunk({0, 0, 0});
    Fill(c, voxel);
    for (const Index& n : k.neighbours) Fill(MakeChunk(n), voxel);

    const reference::Result want = reference::ReferenceChunkMesher(*c).RebuildMesh();
    c->RebuildMesh();

    const std::vector<SceneObject*> children = LiveChildren(c);
    std::vector<const Mesh*> sections;
    for (SceneObject* part : Named(children, "MeshContainer(Clone)"))
        sections.push_back(part->GetComponent<MeshHolder>()->sharedMesh.get());
    sections.push_back(&RenderMesh(c));
    ASSERT_EQ(want.sections.size(), k.sections);
    ASSERT_EQ(sections.size(), want.sections.size());
    std::size_t faces = 0;
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const reference::Section& w = want.sections[s];
        EXPECT_TRUE(SameList(sections[s]->GetVertices(), w.vertices)) << "section " << s;
        EXPECT_TRUE(SameList(sections[s]->GetUVs(), w.uvs)) << "section " << s;
        ASSERT_EQ(sections[s]->SubMeshCount(), static_cast<int>(w.faces.size()));
        for (int m = 0; m < sections[s]->SubMeshCount(); ++m)
            EXPECT_TRUE(SameList(sections[s]->GetTriangles(m), w.faces[static_cast<std::size_t>(m)]))
                << "section " << s << " sub-mesh " << m;
        faces += w.vertices.size() / 4;
    }
    EXPECT_GT(faces, 100u) << "the chunk has something to build";
    const Mesh& solid = *Collider(c).SharedMesh();
    EXPECT_TRUE(SameList(solid.GetVertices(), want.solidVertices));
    EXPECT_TRUE(SameList(solid.GetTriangles(0), want.solidFaces));
    const std::vector<SceneObject*> noCollide = Named(children, "ChunkCollider(Clone)");
    if (want.noCollideVertices.empty()) {
        EXPECT_TRUE(noCollide.empty());
    } else {
        ASSERT_EQ(noCollide.size(), 1u);
        const Mesh& m = *noCollide[0]->GetComponent<MeshCollider>()->SharedMesh();
        EXPECT_TRUE(SameList(m.GetVertices(), want.noCollideVertices));
        EXPECT_TRUE(SameList(m.GetTriangles(0), want.noCollideFaces));
    }
}

const std::vector<Index> kAllSix = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

INSTANTIATE_TEST_SUITE_P(
    ChunkMeshCreator, ReferenceChunkProcedure,
    ::testing::Values(ReferenceCase{"SurfaceWithTree", 16, false, false, kAllSix, 1},
                      // Some neighbours linked, the rest not loaded: borders cull or follow the setting.
                      ReferenceCase{"SurfaceOnABorder", 16, false, false, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, 1},
                      ReferenceCase{"SurfaceOnABorderShown", 16, true, false, {{-1, 0, 0}, {0, -1, 0}}, 1},
                      ReferenceCase{"RandomBlocks", 12, false, true, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0}}, 1},
                      ReferenceCase{"RandomBlocksSplit", 32, true, true, {{-1, 0, 0}}, 4}),
    [](const ::testing::TestParamInfo<ReferenceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kv
