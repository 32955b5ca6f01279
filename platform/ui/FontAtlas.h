#pragma once
// The UI font's glyphs in Dear ImGui's atlas: one font per pixel size, each rasterised by
// stb_truetype at that size (no oversampling, snapped to whole pixels), with the letters of
// UiGlyphRanges. Needs no GL: the UI layer uploads the finished atlas.
#include <map>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace kv {

// Basic Latin, Latin-1 (ç ö ü), Latin Extended-A (ğ ı İ ş and the rest of Europe's Latin
// letters), dashes, quotes, bullets, the ellipsis, the euro sign and the replacement mark;
// pairs of first and last code point, ending in 0, as ImGui takes them.
const unsigned short* UiGlyphRanges();

// Clears the atlas and builds it with the TrueType font in `ttf` (ImGui's built-in font when
// empty) at each size; true when the texture fits `largestTexture` rows. `fonts` gets the fonts
// by pixel size.
bool BuildFontAtlas(ImFontAtlas& atlas, std::vector<unsigned char>& ttf, const std::vector<int>& sizes,
                    int largestTexture, std::map<int, ImFont*>& fonts);

}  // namespace kv
