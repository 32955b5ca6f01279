// The block atlas drawn in code: a tile per name at its cell, with the see-through tiles see-through.
#include <gtest/gtest.h>

#include <set>

#include "game/Atlas.h"
#include "game/ContentFiles.h"

namespace kv {
namespace {

// Draws the whole atlas once and checks its size, its transparency and its colours. The loaded
// content and the image are shared by every test of the suite, and the helpers read single tiles
// out of that image through Pixel. Other tests draw tiles one by one to compare them, or register
// the atlas by name and look it up again.
struct AtlasTest : testing::Test {
    static void SetUpTestSuite() {
        // The result is false on success. Loading comes first because the drawing works from the
        // loaded tile list.
        ASSERT_FALSE(LoadBlockContent(std::string(KAVELT_ASSETS_DIR) + "/blocks.json", content()));
        image() = DrawBlockAtlas(content());
    }
    // Created on first use and returned by reference, so the suite set-up can fill the same object
    // the tests read.
    static BlockContent& content() {
        static BlockContent c;
        return c;
    }
    static TextureImage& image() {
        static TextureImage i;
        return i;
    }
    // Pixel (x, y) of a tile, y = 0 at the tile's top, as stored in the atlas.
    static const std::uint8_t* Pixel(const std::string& tile, int x, int y) {
        for (const AtlasTile& t : content().tiles)
            if (t.name == tile) {
                // Rows within a tile are stored bottom first, so y is turned over. With 16-pixel
                // tiles, a tile in grid row 2 has its top line in row 47 and its bottom line in
                // row 32.
                int row = t.at.y * kAtlasTilePixels + (kAtlasTilePixels - 1 - y);
                // Four bytes a pixel, in the order red, green, blue, alpha.
                return &image().rgba[(static_cast<std::size_t>(row) * image().width + t.at.x * kAtlasTilePixels + x) * 4];
            }
        ADD_FAILURE() << "no tile " << tile;
        // An unknown name fails the test but still yields four readable bytes, so callers need no
        // null check.
        static const std::uint8_t none[4] = {};
        return none;
    }
    static int CountAlpha(const std::string& tile, int below) {
        int n = 0;
        for (int y = 0; y < kAtlasTilePixels; ++y)
            for (int x = 0; x < kAtlasTilePixels; ++x) n += Pixel(tile, x, y)[3] < below;
        return n;
    }
    // Rows count from the tile's top, y1 is not included, and alpha is ignored. y0 must be less
    // than y1, or the division is by zero.
    static glm::vec3 Mean(const std::string& tile, int y0 = 0, int y1 = kAtlasTilePixels) {
        glm::vec3 sum(0);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < kAtlasTilePixels; ++x, ++n) {
                const std::uint8_t* p = Pixel(tile, x, y);
                sum += glm::vec3(p[0], p[1], p[2]);
            }
        return sum / static_cast<float>(n);
    }
};

TEST_F(AtlasTest, SizeFollowsTheGrid) {
    EXPECT_EQ(image().width, content().atlasColumns * 16);
    EXPECT_EQ(image().height, content().atlasRows * 16);
    EXPECT_TRUE(image().Valid());
}

TEST_F(AtlasTest, EveryTileIsItsOwnPicture) {
    std::set<std::vector<std::uint8_t>> seen;
    std::set<std::string> sameAsAnother;
    for (const AtlasTile& t : content().tiles) {
        TilePixels p = DrawTile(t.name);
        std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(p.data()),
                                        reinterpret_cast<const std::uint8_t*>(p.data()) + sizeof p);
        // insert reports false when the same bytes are already there, so the later tile of a
        // matching pair is the one noted.
        if (!seen.insert(bytes).second) sameAsAnother.insert(t.name);
    }
    // The streamed part is evaluated only on failure, when the set has a first element to read.
    EXPECT_TRUE(sameAsAnother.empty()) << *sameAsAnother.begin();
    EXPECT_EQ(DrawTile("stone"), DrawTile("stone"));  // the same every run
}

TEST_F(AtlasTest, SolidTilesAreOpaque) {
    for (const char* tile : {"dirt", "grass_top", "grass_side", "stone", "planks", "log_side", "log_top", "sand",
                             "cobblestone", "coal_ore", "wool_red", "door"})
        EXPECT_EQ(CountAlpha(tile, 255), 0) << tile;
}

TEST_F(AtlasTest, SeeThroughTilesHaveHoles) {
    struct Case {
        const char* tile;
        // Out of the 256 pixels in a tile; ranges let the drawing change a little without breaking
        // the test.
        int minClear, maxClear;  // pixels with alpha below 128
    } cases[] = {{"leaves", 20, 100}, {"glass", 150, 220}, {"tall_grass", 120, 240}, {"flower_red", 150, 250}};
    for (const Case& c : cases) {
        int clear = CountAlpha(c.tile, 128);
        EXPECT_GE(clear, c.minClear) << c.tile;
        EXPECT_LE(clear, c.maxClear) << c.tile;
    }
    EXPECT_EQ(Pixel("glass", 0, 5)[3], 255);  // the frame
}

TEST_F(AtlasTest, ColoursAreRecognisable) {
    glm::vec3 grass = Mean("grass_top"), dirt = Mean("dirt"), stone = Mean("stone");
    EXPECT_GT(grass.g, grass.r + 30);
    EXPECT_GT(grass.g, grass.b + 60);
    EXPECT_GT(dirt.r, dirt.g);
    EXPECT_GT(dirt.g, dirt.b);
    // Red and blue nearly equal means a grey without a marked tint.
    EXPECT_LT(std::abs(stone.r - stone.b), 8.0f);
    // The side of a grass block: green on top, ground below.
    glm::vec3 top = Mean("grass_side", 0, 2), bottom = Mean("grass_side", 8, 16);
    EXPECT_GT(top.g, top.r + 30);
    EXPECT_GT(bottom.r, bottom.g);
}

TEST_F(AtlasTest, RegisteredAsAtlas) {
    RegisterBlockAtlas(content());
    const TextureImage* t = Textures::Find("atlas");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rgba, image().rgba);
    std::uint64_t v = Textures::Version("atlas");
    RegisterBlockAtlas(content());
    EXPECT_GT(Textures::Version("atlas"), v);  // the renderer uploads it again
}

TEST(TexturesTest, MismatchedImageIsIgnored) {
    // A 2 x 2 image needs 16 bytes and gets 3. It must leave no entry behind, and an absent name
    // reads as version 0.
    Textures::Set("bad", TextureImage{2, 2, std::vector<std::uint8_t>(3)});
    EXPECT_EQ(Textures::Find("bad"), nullptr);
    EXPECT_EQ(Textures::Version("bad"), 0u);
}

}  // namespace
}  // namespace kv
