#pragma once
// Index: an integer 3-vector, used as a chunk address in chunk space and as a voxel address
// inside a chunk. Its text form "x,y,z" names stored chunk data.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <glm/glm.hpp>

#include "core/VoxelEnums.h"

namespace kv {

struct Index {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;

    constexpr Index() = default;
    constexpr Index(std::int32_t setX, std::int32_t setY, std::int32_t setZ) : x(setX), y(setY), z(setZ) {}
    // Each component truncated toward zero.
    explicit Index(glm::vec3 setIndex);

    glm::vec3 ToVector3() const { return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}; }
    std::string ToString() const;
    bool IsEqual(const std::optional<Index>& to) const { return to && *to == *this; }
    // One unit step away; none for a value outside the six directions.
    std::optional<Index> GetAdjacentIndex(Direction direction) const;
    static bool Compare(const Index& a, const std::optional<Index>& b) { return a.IsEqual(b); }
    // Parses "x,y,z" (pieces after the third are ignored); logs and gives none on bad text.
    static std::optional<Index> FromString(const std::string& indexString);

    friend constexpr bool operator==(const Index&, const Index&) = default;
};

// The unit step of each direction, in Direction order.
inline constexpr Index kDirectionSteps[6] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}};

// The largest distance along one axis, in 64 bits: exact for any two indices, also at the limits
// of int, where a 32-bit difference would overflow.
inline std::int64_t ChebyshevDistance(const Index& a, const Index& b) {
    auto d = [](std::int32_t p, std::int32_t q) {
        const std::int64_t v = std::int64_t{p} - q;
        return v < 0 ? -v : v;
    };
    const std::int64_t x = d(a.x, b.x), y = d(a.y, b.y), z = d(a.z, b.z);
    return x > y ? (x > z ? x : z) : (y > z ? y : z);
}

struct IndexHash {
    std::size_t operator()(const Index& i) const noexcept {
        std::uint64_t h = static_cast<std::uint32_t>(i.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint32_t>(i.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
        h ^= static_cast<std::uint32_t>(i.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

}  // namespace kv
