#include "core/ChunkLookahead.h"

#include <algorithm>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/ChunkParts.h"
#include "core/Engine.h"
#include "core/VoxelNetwork.h"
#include "platform/SceneObject.h"
#include "platform/WorkerPool.h"

namespace kv {

ChunkLookahead::ChunkLookahead(Index origin, int range, int heightRange, const SceneObject& chunkTemplate,
                               glm::quat rotation)
    : origin_(origin),
      wantedLimit_(static_cast<float>(range) * 1.3f),
      heightRange_(heightRange),
      range_(range),
      cell_(origin),
      store_(chunkTemplate.GetComponent<ChunkStore>()),
      filler_(chunkTemplate.GetComponent<ChunkFiller>()),
      // As a chunk's transform will hold them: the rotation normalized, the template's scale.
      rotation_(glm::normalize(rotation)),
      scale_(chunkTemplate.transform().localScale()) {
    // Network clients are sent their data; chunks without a Chunk never make any.
    active_ = WorkerPool::Shared().Workers() > 0 && chunkTemplate.GetComponent<Chunk>() &&
              !(Engine::EnableMultiplayer && !VoxelNetwork::IsServerNow()) && Engine::ChunkSideLength > 0;
}

std::size_t ChunkLookahead::Window() {
    return static_cast<std::size_t>(4 * WorkerPool::Shared().Workers() + 16);
}

bool ChunkLookahead::Wanted(const Index& cell) const {
    return std::abs(cell.y) <= heightRange_ &&
           static_cast<float>(std::abs(origin_.x - cell.x) + std::abs(origin_.z - cell.z)) < wantedLimit_;
}

void ChunkLookahead::TopUp() {
    // Until the first chunk has found the world's seed, no fill can be made ahead.
    if (!active_ || Engine::WorldSeed == 0) return;
    if (window_ == 0) window_ = Window();
    while (ChunkPrefetch::Size() < window_ && ring_ <= range_) {
        const Index cell = cell_;
        Advance();
        if (!Wanted(cell)) continue;
        // The sequence links neighbours only for a cell whose chunk is new or still fresh.
        if (Chunk* c = ChunkManager::GetChunkComponent(cell); c && !c->Fresh && !c->DisableMesh && !c->EnableTimeout)
            continue;
        Prepare(cell);
        for (const Index& step : kDirectionSteps) Prepare(Index(cell.x + step.x, cell.y + step.y, cell.z + step.z));
    }
}

void ChunkLookahead::Advance() {
    const Index& o = origin_;
    const int r = ring_;
    Index& c = cell_;
    if (r > 0 && c.z == o.z - r && std::abs(c.x - o.x) < r && std::abs(c.y - o.y) < r) {
        c.z = o.z + r;  // across the inside of the cube
        return;
    }
    if (r > 0 && ++c.z <= o.z + r) return;
    c.z = o.z - r;
    if (r > 0 && ++c.y <= o.y + r) return;
    c.y = o.y - r;
    if (r > 0 && ++c.x <= o.x + r) return;
    ++ring_;
    c = Index(o.x - ring_, o.y - ring_, o.z - ring_);
}

void ChunkLookahead::Prepare(const Index& index) {
    if (ChunkPrefetch::Has(index) || ChunkManager::GetChunkComponent(index)) return;
    const int side = Engine::ChunkSideLength;
    // The same products as Chunk::OnCreate and Transform::LocalToWorld.
    const glm::vec3 position = index.ToVector3() * static_cast<float>(side) * scale_;
    ChunkPlacement placement;
    placement.index = index;
    placement.side = side;
    placement.toWorld = glm::translate(glm::mat4(1), position) * glm::mat4_cast(rotation_) *
                        glm::scale(glm::mat4(1), scale_);
    std::shared_ptr<PreparedChunkData> data;
    if (store_ && Engine::SaveVoxelData) data = store_->PrepareLoad(placement);
    if (!data && filler_) data = filler_->PrepareFill(placement);
    if (data) ChunkPrefetch::Add(index, std::move(data));
}

}  // namespace kv
