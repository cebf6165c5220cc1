#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/Component.h"

namespace game {

/// The boot scene's component: marks the launch times, then loads the play scene.
class Prepare : public engine::Component {
    ENGINE_COMPONENT(Prepare, engine::Component)
public:
    using Clock = std::chrono::system_clock;

    void OnStart() override;

    void FirstLoginMark();
    void LoginMark();

    /// The 64-bit binary date form of a local time: bit 63 set, the low 62 bits the UTC ticks of 100 ns
    /// since 0001-01-01 (2^62 added when negative). Negative when printed in decimal.
    static int64_t ToBinaryDate(Clock::time_point t);

    /// The launch time source; tests set a fixed one.
    static inline std::function<Clock::time_point()> now = [] { return Clock::now(); };

private:
    static void Mark(const std::string& key, const char* logText);
};

}  // namespace game
