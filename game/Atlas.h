#pragma once
// The block texture atlas, drawn in code: one 16 × 16 pixel-art tile per tile name of
// assets/blocks.json (ground, surface, stone, wood, leaves with holes, glass, door, plants, ores,
// wool, ...), placed at its atlas cell so the mesher's texture coordinates find it.
#include <array>
#include <cstdint>
#include <string>

#include "game/ContentFiles.h"
#include "platform/render/Textures.h"

namespace kv {

constexpr int kAtlasTilePixels = 16;

using TilePixels = std::array<std::array<std::uint32_t, kAtlasTilePixels>, kAtlasTilePixels>;  // [y][x], y=0 top; RGBA8 as 0xAABBGGRR

// The picture of one tile; names it does not know get a plain speckled colour of their own.
TilePixels DrawTile(const std::string& name);

// The whole atlas: rows from texture v = 0 upward, so tile (x, y) covers u in [x, x+1] × unit and
// v in [y, y+1] × unit, with the tile's top at the larger v.
TextureImage DrawBlockAtlas(const BlockContent& content);

// Draws the atlas and registers it as the texture "atlas".
void RegisterBlockAtlas(const BlockContent& content);

}  // namespace kv
