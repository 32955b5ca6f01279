// The content files: the shipped ones load and hold what the rules need; faults name the file,
// the entry and the field.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Engine.h"
#include "game/BlockMeshes.h"
#include "game/ContentFiles.h"

namespace kv {
namespace {

// Runs LoadBlockContent and LoadEngineSettings on the shipped assets and on faulty files, then
// checks the loaded values or the error text; the last part checks block mesh geometry. Both
// loaders fill an object passed in and return an error that tests false on success. WriteTemp puts
// a JSON text into the test's temp folder and returns its path, which the expected messages need
// because they quote it. A name used again is overwritten, so a loop must load its file before it
// writes the next one.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ContentFiles, ShippedBlockTableHoldsTheFixedRoles) {
    BlockContent c;
    auto err = LoadBlockContent(AssetsFolder() + "/blocks.json", c);
    ASSERT_FALSE(err) << err->text;
    // Ids run up to 70, so the table needs 71 entries for the indexing below to stay in range; the
    // assertion ends the test before a shorter table is read past its end.
    ASSERT_GE(c.blocks.size(), 71u);
    EXPECT_EQ(c.blocks[2].events, "VoxelGrass");
    EXPECT_EQ(c.blocks[7].events, "VoxelDoorOpenClose");
    EXPECT_EQ(c.blocks[70].events, "VoxelDoorOpenClose");
    EXPECT_EQ(c.blocks[8].collider, ColliderType::none) << "plants are walked through";
    EXPECT_FALSE(c.blocks[8].mesh.empty());
    EXPECT_EQ(c.blocks[9].transparency, Transparency::semiTransparent);
    // Air must not be transparent, or see-through blocks would hide their faces towards it.
    EXPECT_EQ(c.blocks[0].transparency, Transparency::semiTransparent);
    // One see-through block besides air is enough; air is left out so that it could not satisfy
    // the check by itself.
    bool transparent = false;
    for (const BlockEntry& b : c.blocks) transparent |= b.id != 0 && b.transparency == Transparency::transparent;
    EXPECT_TRUE(transparent);
    for (const BlockEntry& b : c.blocks) {
        if (b.id != 0) {
            EXPECT_FALSE(b.textures.empty()) << "block " << b.id;
        }
    }
}

TEST(ContentFiles, ShippedEngineSettingsLoad) {
    Engine e;
    auto err = LoadEngineSettings(AssetsFolder() + "/engine.json", e);
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(e.lChunkSideLength, 16);
    EXPECT_GT(e.lChunkSpawnDistance, 0);
    EXPECT_GT(e.lTargetFPS, 0);
}

TEST(ContentFiles, FaultsNameFileEntryAndField) {
    struct Case {
        std::string text;
        std::string error;  // after "<path>: "
    };
    // A bare JSON member without outer braces, so that a case can wrap it and append its own
    // blocks. Its one tile is "dirt", which makes "durt" an unknown name.
    const std::string atlas = R"("atlas": {"columns": 2, "rows": 2, "tiles": [{"name": "dirt", "at": [0, 0]}]})";
    // The expected text shows how an entry is named: by id, with its name added if it has one, but
    // by its place in the list when the id itself is wrong. Ids 0, 2 therefore give "block entry
    // 1". Tile positions count from 0, so column 2 of 2 is already outside.
    for (const Case& c : std::vector<Case>{
             {"{" + atlas + R"(, "blocks": [{"id": 0}, {"id": 1, "textures": ["durt"]}]})",
              "block 1: field \"textures\": there is no atlas tile named \"durt\""},
             {"{" + atlas + R"(, "blocks": [{"id": 0}, {"id": 2}]})",
              "block entry 1: field \"id\": must be 1 (blocks are listed by id, from 0 without gaps), not 2"},
             {"{" + atlas + R"(, "blocks": [{"id": 0, "name": "Air", "transparency": "clear"}]})",
              "block 0 (\"Air\"): field \"transparency\": must be solid, semiTransparent or transparent, not \"clear\""},
             {"{" + atlas + R"(, "blocks": [{"id": 0, "material": 0.5}]})",
              "block 0: field \"material\": must be a whole number"},
             {"{" + atlas + R"(, "blocks": [{"id": 0, "colour": 1}]})", "block 0: field \"colour\": is not a block field"},
             {"{" + atlas + R"(, "blocks": [{"id": 0, "mesh": "sphere"}]})",
              "block 0: field \"mesh\": there is no block mesh named \"sphere\""},
             {R"({"atlas": {"columns": 2, "rows": 2, "tiles": [{"name": "a", "at": [2, 0]}]}, "blocks": []})",
              "atlas tile 0 (\"a\"): field \"at\": lies outside the atlas of 2 × 2 tiles"},
         }) {
        std::string path = WriteTemp("blocks_fault.json", c.text);
        BlockContent out;
        auto err = LoadBlockContent(path, out);
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->text, path + ": " + c.error);
    }
}

TEST(ContentFiles, EngineSettingFaults) {
    // Values are not converted: a quoted "16" is no number and 1 is no boolean. A misspelt key is
    // an error too, so a typo cannot silently leave a default in force.
    for (auto [text, error] : std::vector<std::pair<std::string, std::string>>{
             {R"({"chunkSideLength": "16"})", "settings: field \"chunkSideLength\": must be a whole number, not \"16\""},
             {R"({"saveVoxelData": 1})", "settings: field \"saveVoxelData\": must be true or false, not 1"},
             {R"({"chunkSideLenght": 16})", "settings: field \"chunkSideLenght\": is not a setting"},
         }) {
        std::string path = WriteTemp("engine_fault.json", text);
        Engine e;
        auto err = LoadEngineSettings(path, e);
        ASSERT_TRUE(err) << text;
        EXPECT_EQ(err->text, path + ": " + error);
    }
    std::string path = WriteTemp("engine_broken.json", "{\"targetFPS\": 60,");
    Engine e;
    auto err = LoadEngineSettings(path, e);
    ASSERT_TRUE(err);
    // rfind with position 0 can match only at the start, so this tests for a prefix; the details
    // after it are left open.
    EXPECT_EQ(err->text.rfind(path + ": not valid JSON", 0), 0u) << err->text;
}

// $KAVELT_ASSETS may point anywhere: a content file is read only whole, regular and of a size
// content can have.
TEST(ContentFiles, AContentFileThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    const std::string big = WriteTemp("engine_huge.json", "{}");
    // One byte over the limit is the smallest size that has to be refused.
    std::filesystem::resize_file(big, kLargestContentFile + 1);  // sparse: no disk is used
    struct Case {
        std::string path, says;
    };
    // /dev/zero never ends, so a loader that read before checking the file type would hang here.
    for (const Case& c : std::vector<Case>{
             {"/dev/zero", "/dev/zero: it is a character device, not a regular file"},
             {big, big + ": it holds " + std::to_string(kLargestContentFile + 1) + " bytes, more than the " +
                       std::to_string(kLargestContentFile) + " it may hold"},
         }) {
        Engine e;
        auto err = LoadEngineSettings(c.path, e);
        ASSERT_TRUE(err) << c.path;
        EXPECT_NE(err->text.find(c.says), std::string::npos) << err->text;
        BlockContent blocks;
        err = LoadBlockContent(c.path, blocks);
        ASSERT_TRUE(err) << c.path;
        EXPECT_NE(err->text.find(c.says), std::string::npos) << err->text;
    }
    std::remove(big.c_str());
}

// Takes the index list three at a time and crosses the two edges that leave the first corner. The
// winding sets the direction: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and swapping the last two
// gives (0,0,-1). A triangle without area has no usable normal.
std::vector<glm::vec3> TriangleNormals(const Mesh& m) {
    const auto& v = m.GetVertices();
    const auto& t = m.GetTriangles(0);
    std::vector<glm::vec3> n;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        n.push_back(glm::normalize(glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]])));
    return n;
}

TEST(BlockMeshes, DoorSlabFacesOutAndPlantsAreTwoSided) {
    const Mesh& door = BlockMesh("door", {1, 2}, 0.0625f);
    const auto& v = door.GetVertices();
    const auto& t = door.GetTriangles(0);
    ASSERT_EQ(t.size(), 36u);
    glm::vec3 centre(0, 0, -0.41f);
    for (std::size_t i = 0; i < t.size(); i += 3) {
        glm::vec3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        // The normal must point the same way as the line from the slab's centre to the triangle's
        // middle, otherwise the winding faces inwards.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centre), 0) << "triangle " << i / 3;
    }
    // Tile {1, 2} at size 0.0625 spans u from 1 × 0.0625 to 2 × 0.0625 and v from 2 × 0.0625 to 3
    // × 0.0625; the margin absorbs rounding.
    for (glm::vec2 uv : door.GetUVs()) {
        EXPECT_GE(uv.x, 0.0625f - 1e-6f);
        EXPECT_LE(uv.x, 0.125f + 1e-6f);
        EXPECT_GE(uv.y, 0.125f - 1e-6f);
        EXPECT_LE(uv.y, 0.1875f + 1e-6f);
    }

    std::vector<glm::vec3> n = TriangleNormals(BlockMesh("cross", {0, 0}, 0.0625f));
    // Two crossed quads of two triangles, each drawn from both sides: 2 × 2 × 2 = 8.
    ASSERT_EQ(n.size(), 8u);
    for (glm::vec3 a : n) {
        // Opposite unit normals have a dot product of -1. A triangle cannot be its own twin, as
        // that product is 1.
        bool twin = std::any_of(n.begin(), n.end(), [&](glm::vec3 b) { return glm::dot(a, b) < -0.999f; });
        EXPECT_TRUE(twin) << "every face of a plant is drawn from both sides";
    }
}

}  // namespace
}  // namespace kv
