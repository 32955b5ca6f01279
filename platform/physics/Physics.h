#pragma once
// Physics queries on the current runtime's physics world.
#include <cstdint>
#include <limits>
#include <optional>

#include <glm/glm.hpp>

#include "platform/physics/RaycastHit.h"

namespace kv {

struct Physics {
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // Whether rays hit trigger colliders.
    static inline bool queriesHitTriggers = true;

    // The closest hit within maxDistance on a layer in layerMask; none without a physics world,
    // for a zero direction or a negative distance.
    static std::optional<RaycastHit> Raycast(glm::vec3 origin, glm::vec3 direction,
                                             float maxDistance = kInfinity,
                                             std::uint32_t layerMask = kDefaultRaycastLayers);
};

}  // namespace kv
