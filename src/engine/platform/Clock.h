#pragma once
#include <chrono>

namespace engine {

/// Where the unscaled time of each frame comes from: the wall clock on a desktop, fixed steps headless.
class Clock {
public:
    virtual ~Clock() = default;
    /// Seconds since the previous call; the first call returns one nominal frame.
    virtual float NextDelta() = 0;
};

/// Real elapsed time. With a frame rate set, NextDelta also sleeps out the rest of the frame, so a
/// window without vsync (Xvfb) does not spin a core.
class WallClock final : public Clock {
public:
    explicit WallClock(float targetFps = 0.0f) : targetFps_(targetFps) {}
    float NextDelta() override;
    void SetTargetFps(float fps) { targetFps_ = fps; }

private:
    using Steady = std::chrono::steady_clock;
    float targetFps_;
    bool started_ = false;
    Steady::time_point last_{};
};

/// 1/fps every frame, whatever the real time: headless runs are repeatable frame for frame.
class FixedStepClock final : public Clock {
public:
    explicit FixedStepClock(float fps) : step_(fps > 0 ? 1.0f / fps : 1.0f / 60.0f) {}
    float NextDelta() override { return step_; }
    float step() const { return step_; }

private:
    float step_;
};

}  // namespace engine
