#pragma once
// 2D Perlin gradient noise mapped into [0, 1]. Deterministic and continuous; exactly 0.5 on
// integer lattice points; repeats every 256 units on each axis. Pure, allocation free.

namespace kv {

float PerlinNoise(float x, float y);

}  // namespace kv
