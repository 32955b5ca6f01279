#pragma once
// Frame timing, published by the runtime for every component to read.
#include <cstdint>

namespace kv {

struct Time {
    static inline double frameTime = 0;      // game seconds of this frame (real × timeScale)
    static inline double realFrameTime = 0;  // real seconds of this frame
    static inline double gameTime = 0;       // game seconds since start-up
    static inline double realTime = 0;       // real seconds since start-up
    static inline std::int64_t frameCount = 0;
    static inline double timeScale = 1;
    static inline int targetFrameRate = -1;  // frames per second; -1: as fast as possible
    static inline bool vSync = false;
    static constexpr double fixedStep = 0.02;

    static void Reset() {
        frameTime = realFrameTime = gameTime = realTime = 0;
        frameCount = 0;
        timeScale = 1;
        targetFrameRate = -1;
        vSync = false;
    }
};

}  // namespace kv
