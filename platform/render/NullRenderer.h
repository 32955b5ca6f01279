#pragma once
// The renderer of runs without a GPU: it works out the same draw list as the GL renderer
// (culling, enabled flags, materials) and keeps it as data.
#include "platform/Camera.h"
#include "platform/Runtime.h"
#include "platform/render/DrawList.h"

namespace kv {

class NullRenderer final : public FrameService {
public:
    void Render() override {
        if (Camera::main && Screen::height > 0)
            list.Build(DrawList::SceneObjects(), *Camera::main,
                       static_cast<float>(Screen::width) / static_cast<float>(Screen::height));
    }
    DrawList list;  // what the last frame would have drawn
};

}  // namespace kv
