/*
 * Shows how many of the chunks around the player are ready, as a bar and a line of text. Each
 * frame recounts them from the player's position, then sets the bar's width and the label from the
 * same two numbers.
 */
#include "game/HudLoadingProgress.h"

#include <algorithm>

#include "core/Chunk.h"
#include "core/ChunkManager.h"
#include "core/Engine.h"
#include "platform/Runtime.h"
#include "platform/SceneObject.h"
#include "platform/ui/Widgets.h"

namespace kv {

void HudLoadingProgress::OnStart() {
    // Must be read before the first OnFrame, which overwrites offsetMax.x and so loses the built
    // width.
    if (bar) fullWidth_ = bar->offsetMax.x - bar->offsetMin.x;
}

void HudLoadingProgress::Count(float x, float y, float z, int& ready, int& wanted) {
    ready = wanted = 0;
    const Index centre = Engine::PositionToChunkIndex({x, y, z});
    // A negative range counts as 0, leaving one layer. A range of 2 gives 5 layers in 9 columns,
    // so 45 chunks wanted.
    const int height = std::max(Engine::HeightRange, 0);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dz = -1; dz <= 1; ++dz)
            for (int cy = -height; cy <= height; ++cy) {
                ++wanted;
                const Chunk* c = ChunkManager::GetChunkComponent(Index(centre.x + dx, cy, centre.z + dz));
                // Fresh until the queue has built its mesh (or found it empty).
                if (c && c->VoxelsDone && !c->Fresh) ++ready;
            }
}

std::string HudLoadingProgress::Label(int ready, int wanted) {
    // The check on wanted keeps 0 / 0, the state before a player is found, from reading as
    // finished.
    if (wanted > 0 && ready == wanted) return "The world is ready: landing";
    return "Loading the world: " + std::to_string(ready) + " / " + std::to_string(wanted) + " chunks";
}

void HudLoadingProgress::OnFrame() {
    // Without a player the last counts stay.
    if (const SceneObject* player = FindWithTag("Player")) {
        const glm::vec3 p = player->transform().position();
        Count(p.x, p.y, p.z, ready, wanted);
    }
    const float share = wanted > 0 ? static_cast<float>(ready) / static_cast<float>(wanted) : 0.0f;
    if (bar) bar->offsetMax.x = bar->offsetMin.x + fullWidth_ * share;
    if (label) label->text = Label(ready, wanted);
}

}  // namespace kv
