// The UI font: every size is rasterised at that size (one texel per pixel, glyphs that grow with
// the size), Turkish letters are in it, sizes asked for make the atlas be rebuilt and unused ones
// go, and text is placed on whole pixels with a shadow or an outline.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <imgui.h>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/FontAtlas.h"
#include "platform/ui/FontSizes.h"
#include "platform/ui/Gui.h"

namespace kv {
namespace {

std::vector<unsigned char> BuildFont() {
    std::ifstream in(std::string(KAVELT_BUILD_FONTS) + "/DejaVuSans.ttf", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontAtlas, EverySizeIsRasterisedAtThatSizeWithTurkishLetters) {
    std::vector<unsigned char> ttf = BuildFont();
    ASSERT_GT(ttf.size(), 100000u) << "the build's copy of the font is missing";
    ImFontAtlas atlas;
    std::map<int, ImFont*> fonts;
    ASSERT_TRUE(BuildFontAtlas(atlas, ttf, {13, 20, 40}, 4096, fonts));
    ASSERT_EQ(fonts.size(), 3u);
    std::map<int, float> heightOfH;
    for (const auto& [px, font] : fonts) {
        EXPECT_FLOAT_EQ(font->FontSize, static_cast<float>(px));
        // ç ğ ı İ ö ş ü and their capitals, and the ellipsis.
        for (ImWchar c : {0x00E7, 0x011F, 0x0131, 0x0130, 0x00F6, 0x015F, 0x00FC, 0x00C7, 0x011E, 0x00D6, 0x015E,
                          0x00DC, 0x2026})
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << px << " px, U+" << std::hex << c;
        EXPECT_EQ(font->FindGlyphNoFallback(0x0416), nullptr) << "Cyrillic is not asked for";
        const ImFontGlyph* h = font->FindGlyphNoFallback('H');
        ASSERT_NE(h, nullptr);
        // One texel of the atlas per pixel drawn: the glyph was rasterised at this size.
        EXPECT_NEAR((h->U1 - h->U0) * static_cast<float>(atlas.TexWidth), h->X1 - h->X0, 0.01f) << px;
        EXPECT_NEAR((h->V1 - h->V0) * static_cast<float>(atlas.TexHeight), h->Y1 - h->Y0, 0.01f) << px;
        heightOfH[px] = h->Y1 - h->Y0;
        // The breve of ğ rises above the g.
        EXPECT_LT(font->FindGlyphNoFallback(0x011F)->Y0, font->FindGlyphNoFallback('g')->Y0) << px;
    }
    EXPECT_NEAR(heightOfH[40] / heightOfH[20], 2.0f, 0.15f);
    EXPECT_NEAR(heightOfH[20] / heightOfH[13], 20.0f / 13, 0.2f);
}

TEST(FontAtlas, SizesThatDoNotFitTheLargestTextureAreRefused) {
    std::vector<unsigned char> ttf = BuildFont();
    ASSERT_FALSE(ttf.empty());
    ImFontAtlas atlas;
    std::map<int, ImFont*> fonts;
    EXPECT_FALSE(BuildFontAtlas(atlas, ttf, {13, 120, 160}, 512, fonts));
    EXPECT_TRUE(BuildFontAtlas(atlas, ttf, {13}, 512, fonts));
}

TEST(FontAtlas, WithoutAFontFileTheBuiltInFontServes) {
    std::vector<unsigned char> none;
    ImFontAtlas atlas;
    std::map<int, ImFont*> fonts;
    ASSERT_TRUE(BuildFontAtlas(atlas, none, {18}, 2048, fonts));
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_NE(fonts[18]->FindGlyphNoFallback('A'), nullptr);
}

TEST(FontSizeBook, ASizeAskedForIsMissingUntilBuiltAndUnusedOnesGo) {
    FontSizes sizes;
    sizes.Use(18, 1);
    sizes.Use(24, 1);
    EXPECT_TRUE(sizes.Missing());
    EXPECT_EQ(sizes.Plan(1), (std::vector<int>{18, 24}));
    sizes.Built(sizes.Plan(1));
    EXPECT_FALSE(sizes.Missing());
    sizes.Use(18, 2);
    EXPECT_FALSE(sizes.Missing()) << "a size the atlas holds";
    // Much later a new size: the next build keeps what was used lately and drops the rest.
    const std::int64_t later = 2 + FontSizes::kKeepFrames + 1;
    sizes.Use(24, later);
    sizes.Use(31, later);
    EXPECT_TRUE(sizes.Missing());
    EXPECT_EQ(sizes.Plan(later), (std::vector<int>{24, 31}));
    sizes.Built(sizes.Plan(later));
    EXPECT_EQ(sizes.BuiltSizes(), (std::vector<int>{24, 31}));
    sizes.Use(18, later + 1);
    EXPECT_TRUE(sizes.Missing()) << "a dropped size comes back when asked for";
}

TEST(FontSizeBook, SizesAreClampedAndTheCeilingCanComeDown) {
    FontSizes sizes;
    EXPECT_EQ(sizes.Native(1), FontSizes::kSmallest);
    EXPECT_EQ(sizes.Native(500), FontSizes::kLargest);
    sizes.Use(200, 1);
    sizes.Use(90, 1);
    EXPECT_EQ(sizes.Plan(1), (std::vector<int>{90, FontSizes::kLargest}));
    sizes.LowerCeiling(90);
    EXPECT_EQ(sizes.Ceiling(), 90);
    EXPECT_EQ(sizes.Native(120), 90);
    EXPECT_EQ(sizes.Plan(1), (std::vector<int>{90}));
    sizes.Built({90});
    sizes.Use(150, 2);
    EXPECT_FALSE(sizes.Missing()) << "above the ceiling the largest size serves, without a rebuild";
}

TEST(TextPlacement, AlignedInTheRectOnWholePixels) {
    const GuiRect r{10, 20, 101, 41};
    struct Case {
        TextAnchor anchor;
        glm::vec2 at;
    };
    for (const Case& c : std::vector<Case>{{TextAnchor::UpperLeft, {10, 20}},
                                           {TextAnchor::MiddleCenter, {std::round(10 + 40.5f), std::round(20 + 15.5f)}},
                                           {TextAnchor::LowerRight, {91, 51}}}) {
        GuiStyle s;
        s.alignment = c.anchor;
        const glm::vec2 at = PlaceText(r, s, {20, 10});
        EXPECT_EQ(at, c.at) << static_cast<int>(c.anchor);
        EXPECT_EQ(at, glm::round(at));
    }
}

TEST(TextPlacement, EdgesAreAShadowAnOutlineOrNothing) {
    GuiStyle s;
    EXPECT_EQ(s.edge, TextEdge::Shadow) << "text reads over the world by default";
    std::vector<glm::vec3> shadow = TextEdgeOffsets(s, 18);
    ASSERT_EQ(shadow.size(), 1u);
    EXPECT_EQ(glm::vec2(shadow[0]), glm::vec2(1, 1));
    EXPECT_EQ(glm::vec2(TextEdgeOffsets(s, 54)[0]), glm::vec2(3, 3)) << "grows with the text";
    s.edge = TextEdge::Outline;
    const std::vector<glm::vec3> outline = TextEdgeOffsets(s, 18);
    EXPECT_EQ(outline.size(), 8u);
    for (const glm::vec3& o : outline) EXPECT_NE(glm::vec2(o), glm::vec2(0));
    s.edge = TextEdge::None;
    EXPECT_TRUE(TextEdgeOffsets(s, 18).empty());
}

}  // namespace
}  // namespace kv
