/*
 * Maps a strength to one of three levels and plays that level's constant on a replaceable
 * platform. The platform is created on first use, and its constants are read once, just before the
 * first feedback that needs them.
 */
#include "game/data/Haptics.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"

namespace game {

HapticsPlatform& Haptics::Platform() {
    std::unique_ptr<HapticsPlatform>& platform = State().platform;
    if (!platform) platform = std::make_unique<DesktopHaptics>();
    return *platform;
}

void Haptics::SetPlatform(std::unique_ptr<HapticsPlatform> platform) {
    // Null is accepted: the next Platform() call then creates the desktop one.
    State().platform = std::move(platform);
    androidInited = false;
}

HapticIntensity Haptics::LevelOf(float intensity) {
    // The sign is dropped, so -0.5 gives about 1.5 steps and ends as Medium.
    const float steps = std::fabs(intensity) / 0.33f;
    // Compared before any conversion: a huge value does not fit an int, and NaN compares false (Light).
    if (steps >= 2.0f) return HapticIntensity::Heavy;
    if (steps >= 1.0f) return HapticIntensity::Medium;
    return HapticIntensity::Light;
}

void Haptics::Feedback(float intensity) { Feedback(LevelOf(intensity)); }

void Haptics::Feedback(HapticIntensity level) {
    // A missing setting counts as on. When off, the platform is neither created nor asked for its
    // constants.
    if (engine::StoredSettings::Get().GetInt(G::HAPTICS, 1) == 0) return;
    HapticsPlatform& platform = Platform();
    if (!androidInited) {
        androidInited = true;
        platform.ReadFeedbackConstants(HapticFeedbackLight, HapticFeedbackMedium, HapticFeedbackHeavy);
        engine::Log::Debug("Haptics::InitVibratorAndroid!");
    }
    const int constant = level == HapticIntensity::Light    ? HapticFeedbackLight
                         : level == HapticIntensity::Medium ? HapticFeedbackMedium
                                                            : HapticFeedbackHeavy;
    platform.PerformHapticFeedback(constant);
}

}  // namespace game
