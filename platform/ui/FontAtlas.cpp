/*
 * Builds the UI font's atlas, one font per pixel size, and answers in two ways: the return value
 * tells whether the texture fits, the fonts map whether there is anything to draw with.
 */
#include "platform/ui/FontAtlas.h"

#include <algorithm>
#include <imgui.h>
#include <imgui_internal.h>

namespace kv {

const unsigned short* UiGlyphRanges() {
    // Static, because ImGui keeps this pointer and reads the ranges only when the atlas is built.
    static const ImWchar ranges[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A,
                                     0x20AC, 0x20AC, 0xFFFD, 0xFFFD, 0};
    return ranges;
}

bool BuildFontAtlas(ImFontAtlas& atlas, std::vector<unsigned char>& ttf, const std::vector<int>& sizes,
                    int largestTexture, std::map<int, ImFont*>& fonts) {
    atlas.Clear();
    // The fonts this map pointed to went with the clear above.
    fonts.clear();
    atlas.FontBuilderIO = ImFontAtlasGetBuilderForStbTruetype();
    atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors;
    atlas.TexDesiredWidth = std::min(4096, largestTexture);
    for (int px : sizes) {
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // one copy of the file serves every size and rebuild
        cfg.OversampleH = cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        cfg.SizePixels = static_cast<float>(px);
        ImFont* font = ttf.empty() ? atlas.AddFontDefault(&cfg)
                                   : atlas.AddFontFromMemoryTTF(ttf.data(), static_cast<int>(ttf.size()),
                                                                static_cast<float>(px), &cfg, UiGlyphRanges());
        if (font) fonts[px] = font;
    }
    if (!atlas.Build()) {
        fonts.clear();
        return false;
    }
    // False with fonts filled means too large, so the caller can drop sizes and retry; false with
    // fonts empty means the build failed.
    return atlas.TexHeight <= largestTexture && atlas.TexWidth <= largestTexture;
}

}  // namespace kv
