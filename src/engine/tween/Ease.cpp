/*
 * Maps linear progress to eased progress with one closed formula per curve, without keeping state.
 * Progress at or below 0 and at or above 1 is answered before the switch, so both ends are exact
 * whatever rounding the formulas have. The back curves leave the 0 to 1 range on the way, so
 * callers must accept such values.
 */
#include <cmath>

#include "engine/tween/Tweens.h"

namespace engine {
namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;
}  // namespace

float EaseValue(Ease ease, float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 1.0f - t;
            return 1.0f - 4.0f * u * u * u;
        }
        case Ease::InSine:
            return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine:
            return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine:
            return 0.5f * (1.0f - std::cos(t * kPi));
        // The exponential eases are rescaled so they meet 0 and 1 exactly instead of 2^-10 off.
        case Ease::InExpo:
            return (std::exp2(10.0f * (t - 1.0f)) - 0.0009765625f) / (1.0f - 0.0009765625f);
        case Ease::OutExpo:
            return (1.0f - std::exp2(-10.0f * t)) / (1.0f - 0.0009765625f);
        case Ease::InOutExpo:
            // Each half replays a one-sided curve at double speed: t = 0.75 gives 0.5 + 0.5 *
            // OutExpo(0.5), about 0.985.
            return t < 0.5f ? 0.5f * EaseValue(Ease::InExpo, 2.0f * t) : 0.5f + 0.5f * EaseValue(Ease::OutExpo, 2.0f * t - 1.0f);
        case Ease::InBack:
            // Dips below 0 first: t = 0.5 gives about -0.088.
            return t * t * ((kBack + 1.0f) * t - kBack);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return 1.0f + u * u * ((kBack + 1.0f) * u + kBack);
        }
        case Ease::InOutBack: {
            const float u = 2.0f * t;
            if (u < 1.0f) return 0.5f * u * u * ((kBackInOut + 1.0f) * u - kBackInOut);
            // v runs from -1 to 0 over the second half.
            const float v = u - 2.0f;
            return 0.5f * (v * v * ((kBackInOut + 1.0f) * v + kBackInOut) + 2.0f);
        }
    }
    // Reached only by an enum value without a case, which then eases linearly.
    return t;
}

}  // namespace engine
