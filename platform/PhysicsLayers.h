#pragma once
// The 32 physics layers: their names and which pairs collide. The collision world reads this
// table; by default every pair collides.
#include <array>
#include <bitset>
#include <string>

namespace kv {

class PhysicsLayers {
public:
    static constexpr int kCount = 32;

    static const std::string& Name(int layer);
    static void SetName(int layer, const std::string& name);

    static void SetLayersCollide(int a, int b, bool collide);
    static bool LayersCollide(int a, int b);
    static void Reset();  // unnamed layers, all pairs colliding
};

}  // namespace kv
