/*
 * Measures the time between calls on a steady clock and, when a frame rate is set, sleeps until
 * one frame has passed since the previous call.
 */
#include "engine/platform/Clock.h"

#include <thread>

namespace engine {

float WallClock::NextDelta() {
    Steady::time_point now = Steady::now();
    if (!started_) {
        started_ = true;
        last_ = now;
        return targetFps_ > 0 ? 1.0f / targetFps_ : 1.0f / 60.0f;
    }
    if (targetFps_ > 0) {
        auto frame = std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(1.0 / targetFps_));
        if (now - last_ < frame) {
            std::this_thread::sleep_until(last_ + frame);
            // Read again so the delta includes the sleep.
            now = Steady::now();
        }
    }
    float delta = std::chrono::duration<float>(now - last_).count();
    last_ = now;
    return delta;
}

}  // namespace engine
