#pragma once
// A point light: brightens what lies within its range. The GL renderer uses the enabled lights
// nearest the camera; switching one off takes its light away.
#include <glm/glm.hpp>

#include "platform/Component.h"

namespace kv {

class Light : public Behaviour<Light> {
public:
    glm::vec3 color{1.0f, 0.85f, 0.6f};
    float intensity = 1;
    float range = 10;
};

}  // namespace kv
