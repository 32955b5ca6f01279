/*
 * Keeps one process-wide table of layer names and ignored pairs, built on first use; setters log
 * and drop an out-of-range layer, while readers quietly return an empty name or false.
 */
#include "platform/PhysicsLayers.h"

#include "platform/Log.h"

namespace kv {
namespace {

struct Table {
    std::array<std::string, PhysicsLayers::kCount> names;
    // A set bit means the pair does not collide, so zeroed bitsets let every pair collide.
    std::array<std::bitset<PhysicsLayers::kCount>, PhysicsLayers::kCount> ignore;
};

Table Defaults() {
    Table t;
    t.names[0] = "Default";
    t.names[2] = "Ignore Raycast";  // rays pass through this layer by default
    return t;
}

Table& State() {
    static Table t = Defaults();
    return t;
}

bool Valid(int layer, const char* what) {
    if (layer >= 0 && layer < PhysicsLayers::kCount) return true;
    Log::Error(std::string(what) + ": layer " + std::to_string(layer) + " is outside 0-31");
    return false;
}

}  // namespace

// The reference points into the table, so a later SetName or Reset changes its text.
const std::string& PhysicsLayers::Name(int layer) {
    static const std::string none;
    return layer >= 0 && layer < kCount ? State().names[layer] : none;
}

void PhysicsLayers::SetName(int layer, const std::string& name) {
    if (Valid(layer, "PhysicsLayers::SetName")) State().names[layer] = name;
}

void PhysicsLayers::SetLayersCollide(int a, int b, bool collide) {
    if (!Valid(a, "SetLayersCollide") || !Valid(b, "SetLayersCollide")) return;
    // Both halves are written so LayersCollide can test one bit in either argument order: (3, 5,
    // false) sets [3][5] and [5][3].
    State().ignore[a][b] = !collide;
    State().ignore[b][a] = !collide;
}

bool PhysicsLayers::LayersCollide(int a, int b) {
    if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
    return !State().ignore[a][b];
}

void PhysicsLayers::Reset() { State() = Defaults(); }

}  // namespace kv
