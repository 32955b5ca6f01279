#pragma once
// Marks a child object of a chunk. One without a renderer moves to the no-collide layer, and
// raycast hits on it count for the parent chunk.
#include "platform/Component.h"

namespace kv {

class ChunkExtension : public Behaviour<ChunkExtension> {
public:
    void OnCreate() override;
};

}  // namespace kv
