#pragma once
#include <cstdint>

#include "engine/core/Context.h"

namespace engine {

/// Frame timing of the running loop. Inside a physics hook use `fixedDeltaTime` for the step.
/// Each field names the context's timing, so it reads and writes as a plain variable at no cost.
struct Time {
    static constinit inline float& deltaTime = detail::g_context.context.time.deltaTime;  ///< min(unscaled, 1/3 s) x timeScale
    static constinit inline float& unscaledDeltaTime = detail::g_context.context.time.unscaledDeltaTime;  ///< wall clock, or 1/fps headless
    static constinit inline float& fixedDeltaTime = detail::g_context.context.time.fixedDeltaTime;
    static constinit inline double& time = detail::g_context.context.time.time;  ///< scaled seconds since the loop started
    static constinit inline double& unscaledTime = detail::g_context.context.time.unscaledTime;  ///< unscaled seconds since the loop started
    static constinit inline int64_t& frameCount = detail::g_context.context.time.frameCount;
    static constinit inline float& timeScale = detail::g_context.context.time.timeScale;
    static constinit inline float& maximumDeltaTime = detail::g_context.context.time.maximumDeltaTime;
    /// A new loop's clock; the longest frame allowed is kept.
    static void Reset() {
        TimeState& t = detail::g_context.context.time;
        t = TimeState{.maximumDeltaTime = t.maximumDeltaTime};
    }
};

}  // namespace engine
