#pragma once
// HudLoadingProgress: the bar and count on the loading screen. Progress is the share of the
// chunks around the player (the player's column of chunks and the eight beside it, over the
// world's height) that are loaded and meshed, since those are what the player lands on.
#include <string>

#include "platform/Component.h"

namespace kv {

class Image;
class Text;

class HudLoadingProgress : public Behaviour<HudLoadingProgress> {
public:
    Image* bar = nullptr;  // grows from its left edge; its full width is its offsets as built
    Text* label = nullptr;

    int ready = 0;  // at the last frame
    int wanted = 0;

    void OnStart() override;
    void OnFrame() override;

    // Chunks around a world position that have their data and are through the mesh queue.
    static void Count(float x, float y, float z, int& ready, int& wanted);
    static std::string Label(int ready, int wanted);

private:
    float fullWidth_ = 0;
};

}  // namespace kv
