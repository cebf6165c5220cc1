/*
 * Performs feedback by constant, through Java calls on Android and through a rumble supplied by
 * the host on the desktop. Reading the constants must come first on Android, because that call
 * also takes the view, and feedback without a view is dropped. The desktop rumble lives in the
 * engine context, so every DesktopHaptics under that context shares it.
 */
#include "engine/platform/Haptics.h"

#include "engine/core/Context.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
struct RumbleSlot {
    DesktopHaptics::Rumble rumble;
};
DesktopHaptics::Rumble& CurrentRumble() { return Context::Get().Part<RumbleSlot>().rumble; }
}  // namespace

bool AndroidHaptics::ReadFeedbackConstants(int& light, int& medium, int& heavy) {
    const std::string cls = "android.view.HapticFeedbackConstants";
    // Stops at the first field that is absent, leaving the later outputs unset by this call.
    const bool read = bridge_->GetStaticIntField(cls, "LONG_PRESS", light) &&
                      bridge_->GetStaticIntField(cls, "VIRTUAL_KEY", medium) &&
                      bridge_->GetStaticIntField(cls, "KEYBOARD_TAP", heavy);
    if (!read) Log::Warning("haptic feedback constants could not be read from {}", cls);
    hasView_ = bridge_->AcquireGameView();
    if (!hasView_) Log::Warning("no game view for haptic feedback");
    return read && hasView_;
}

void AndroidHaptics::PerformHapticFeedback(int feedbackConstant) {
    if (hasView_) bridge_->CallViewMethod("performHapticFeedback", feedbackConstant);
}

void DesktopHaptics::SetRumble(Rumble rumble) { CurrentRumble() = std::move(rumble); }

bool DesktopHaptics::ReadFeedbackConstants(int& light, int& medium, int& heavy) {
    light = kLongPress;
    medium = kVirtualKey;
    heavy = kKeyboardTap;
    return true;
}

void DesktopHaptics::PerformHapticFeedback(int feedbackConstant) {
    ++performed;
    lastConstant = feedbackConstant;
    // Constant 0 gives 0.3 for 20 ms, 1 gives 0.6 for 35 ms, and any other value full strength for
    // 50 ms.
    const float strength = feedbackConstant == kLongPress ? 0.3f : feedbackConstant == kVirtualKey ? 0.6f : 1.0f;
    const int milliseconds = feedbackConstant == kLongPress ? 20 : feedbackConstant == kVirtualKey ? 35 : 50;
    const Rumble& rumble = CurrentRumble();
    if (rumble && rumble(strength, milliseconds)) return;
    Log::Debug("haptic feedback {}", feedbackConstant);
}

}  // namespace engine
