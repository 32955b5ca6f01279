/*
 * Chooses which of a block type's atlas tiles a face shows, as a pure lookup without state.
 */
#include "core/BlockTypeInfo.h"

#include <algorithm>

namespace kv {

std::optional<glm::vec2> FaceTile(std::span<const glm::vec2> tiles, bool customSides,
                                  Facing facing) {
    if (tiles.empty()) return std::nullopt;
    if (!customSides) return tiles[0];
    const auto i = static_cast<std::size_t>(static_cast<unsigned>(facing));
    // With three tiles, facing 5 gives min(5, 2) = 2; the empty case has already returned, so
    // size() - 1 cannot wrap.
    return tiles[std::min(i, tiles.size() - 1)];
}

}  // namespace kv
