#pragma once
#include <cstdint>

namespace engine {

/// Frame timing of the running loop. Inside a physics hook use `fixedDeltaTime` for the step.
struct Time {
    static inline float deltaTime = 0;          ///< min(unscaled, 1/3 s) x timeScale
    static inline float unscaledDeltaTime = 0;  ///< wall clock, or 1/fps headless
    static inline float fixedDeltaTime = 0.02f;
    static inline double time = 0;          ///< scaled seconds since the loop started
    static inline double unscaledTime = 0;  ///< unscaled seconds since the loop started
    static inline int64_t frameCount = 0;
    static inline float timeScale = 1.0f;
    static inline float maximumDeltaTime = 1.0f / 3.0f;
    static void Reset() {
        deltaTime = unscaledDeltaTime = 0;
        fixedDeltaTime = 0.02f;
        time = unscaledTime = 0;
        frameCount = 0;
        timeScale = 1.0f;
    }
};

}  // namespace engine
