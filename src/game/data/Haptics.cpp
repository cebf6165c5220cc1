#include "game/data/Haptics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/io/StoredSettings.h"
#include "game/flow/G.h"

namespace game {
namespace {
std::unique_ptr<HapticsPlatform>& Slot() {
    static std::unique_ptr<HapticsPlatform> platform;
    return platform;
}
}  // namespace

bool DesktopHaptics::ReadFeedbackConstants(int& light, int& medium, int& heavy) {
    // The values of the phone's LONG_PRESS, VIRTUAL_KEY and KEYBOARD_TAP, so logs read alike.
    light = 0;
    medium = 1;
    heavy = 3;
    return true;
}

void DesktopHaptics::PerformHapticFeedback(int feedbackConstant) {
    ++performed;
    lastConstant = feedbackConstant;
    engine::Log::Debug("haptic feedback {}", feedbackConstant);
}

HapticsPlatform& Haptics::Platform() {
    if (!Slot()) Slot() = std::make_unique<DesktopHaptics>();
    return *Slot();
}

void Haptics::SetPlatform(std::unique_ptr<HapticsPlatform> platform) {
    Slot() = std::move(platform);
    androidInited = false;
}

HapticIntensity Haptics::LevelOf(float intensity) {
    const int level = std::min(2, static_cast<int>(std::fabs(intensity) / 0.33f));
    return static_cast<HapticIntensity>(level);
}

void Haptics::Feedback(float intensity) { Feedback(LevelOf(intensity)); }

void Haptics::Feedback(HapticIntensity level) {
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
