#include "core/SolidCells.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "core/Voxel.h"

namespace kv {
namespace {

// Cells in a column of the whole world, with some to spare: no search goes further.
int ColumnCells() { return (2 * Engine::HeightRange + 3) * std::max(Engine::ChunkSideLength, 1); }

// The height of the centre of the cell holding `p`: voxel centres lie on the grid of the scale.
float CellCentreY(glm::vec3 p) {
    const float step = Engine::ChunkScale.y;
    return std::nearbyint(p.y / step) * step;
}

bool BelowWorld(glm::vec3 p) { return Engine::PositionToChunkIndex(p).y < -Engine::HeightRange; }

}  // namespace

CellKind CellAt(glm::vec3 p) {
    const Index ci = Engine::PositionToChunkIndex(p);
    Chunk* c = ChunkManager::GetChunkComponent(ci);
    if (!c) return std::abs(ci.y) > Engine::HeightRange ? CellKind::Free : CellKind::Unknown;  // beyond the world
    if (!c->VoxelsDone) return CellKind::Unknown;
    const std::uint16_t id = c->GetVoxel(c->PositionToVoxelIndex(p));
    if (id == Chunk::kNotLoaded) return CellKind::Unknown;
    if (id == 0 || id >= Engine::Blocks.size() || !Engine::Blocks[id]) return CellKind::Free;  // bad ids mesh as air
    const Voxel* type = Engine::GetVoxelType(id);
    return type && type->VColliderType != ColliderType::none ? CellKind::Solid : CellKind::Free;
}

FloorSearch FreeFloorAbove(glm::vec3 p, int room) {
    const float step = Engine::ChunkScale.y;
    room = std::max(room, 1);
    glm::vec3 cell(p.x, CellCentreY(p), p.z);
    int free = 0;
    for (int i = 0, limit = ColumnCells(); i < limit; ++i, cell.y += step) {
        const CellKind kind = CellAt(cell);
        if (kind == CellKind::Unknown) return {FloorSearch::Result::Waiting, 0};
        free = kind == CellKind::Free ? free + 1 : 0;
        if (free == room) return {FloorSearch::Result::Found, cell.y - (static_cast<float>(room) - 0.5f) * step};
    }
    return {FloorSearch::Result::Nowhere, 0};
}

FloorSearch FloorBelow(glm::vec3 p) {
    const float step = Engine::ChunkScale.y;
    glm::vec3 cell(p.x, CellCentreY(p), p.z);
    // From above the world the search starts at its top.
    const float top = static_cast<float>((Engine::HeightRange + 1) * std::max(Engine::ChunkSideLength, 1)) * step;
    cell.y = std::min(cell.y, top + step);
    for (int i = 0, limit = ColumnCells(); i < limit; ++i) {
        cell.y -= step;
        if (BelowWorld(cell)) return {FloorSearch::Result::Nowhere, 0};
        const CellKind kind = CellAt(cell);
        if (kind == CellKind::Unknown) return {FloorSearch::Result::Waiting, 0};
        if (kind == CellKind::Solid) return {FloorSearch::Result::Found, cell.y + 0.5f * step};
    }
    return {FloorSearch::Result::Nowhere, 0};
}

}  // namespace kv
