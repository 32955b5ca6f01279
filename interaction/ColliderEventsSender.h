#pragma once
// ColliderEventsSender: tells block types when its object enters a voxel or stays inside one.
#include <cstdint>
#include <optional>

#include "core/Index.h"
#include "platform/Component.h"

namespace kv {

class Chunk;

class ColliderEventsSender : public Behaviour<ColliderEventsSender> {
public:
    std::optional<Index> LastIndex;  // none at first
    Chunk* LastChunk = nullptr;      // only compared, never followed: it may be gone

    void OnFrame() override;

private:
    std::uint64_t lastChunkObject_ = 0;  // tells a new chunk at a reused address apart
};

}  // namespace kv
