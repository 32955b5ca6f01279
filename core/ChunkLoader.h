#pragma once
// ChunkLoader: makes the world follow the object it sits on. Each frame it finds the object's
// chunk and asks for a new spawn sequence whenever the object has entered another chunk.
#include <optional>

#include "core/Index.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace kv {

class ChunkLoader : public Behaviour<ChunkLoader> {
public:
    std::optional<Index> LastPos;
    Index currentPos;

    void OnFrame() override;
    // Called when this game has connected to a server as a client.
    void OnConnectedToServer();

private:
    bool hasChecked_ = false;
    Routine InitialPositionAndRangeUpdate();
};

}  // namespace kv
