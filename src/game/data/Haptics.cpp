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

DesktopHaptics::Rumble& RumbleSlot() {
    static DesktopHaptics::Rumble rumble;
    return rumble;
}
}  // namespace

bool AndroidHaptics::ReadFeedbackConstants(int& light, int& medium, int& heavy) {
    const std::string cls = "android.view.HapticFeedbackConstants";
    const bool read = bridge_->GetStaticIntField(cls, "LONG_PRESS", light) &&
                      bridge_->GetStaticIntField(cls, "VIRTUAL_KEY", medium) &&
                      bridge_->GetStaticIntField(cls, "KEYBOARD_TAP", heavy);
    if (!read) engine::Log::Warning("haptic feedback constants could not be read from {}", cls);
    hasView_ = bridge_->AcquireGameView();
    if (!hasView_) engine::Log::Warning("no game view for haptic feedback");
    return read && hasView_;
}

void AndroidHaptics::PerformHapticFeedback(int feedbackConstant) {
    if (hasView_) bridge_->CallViewMethod("performHapticFeedback", feedbackConstant);
}

void DesktopHaptics::SetRumble(Rumble rumble) { RumbleSlot() = std::move(rumble); }

bool DesktopHaptics::ReadFeedbackConstants(int& light, int& medium, int& heavy) {
    light = kLongPress;
    medium = kVirtualKey;
    heavy = kKeyboardTap;
    return true;
}

void DesktopHaptics::PerformHapticFeedback(int feedbackConstant) {
    ++performed;
    lastConstant = feedbackConstant;
    const float strength = feedbackConstant == kLongPress ? 0.3f : feedbackConstant == kVirtualKey ? 0.6f : 1.0f;
    const int milliseconds = feedbackConstant == kLongPress ? 20 : feedbackConstant == kVirtualKey ? 35 : 50;
    if (RumbleSlot() && RumbleSlot()(strength, milliseconds)) return;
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
    const float steps = std::fabs(intensity) / 0.33f;
    // Compared before any conversion: a huge value does not fit an int, and NaN compares false (Light).
    if (steps >= 2.0f) return HapticIntensity::Heavy;
    if (steps >= 1.0f) return HapticIntensity::Medium;
    return HapticIntensity::Light;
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
