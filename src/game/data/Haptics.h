#pragma once
#include <memory>

#include "engine/core/Context.h"
#include "engine/platform/Haptics.h"

namespace game {

using engine::AndroidBridge;
using engine::AndroidHaptics;
using engine::DesktopHaptics;
using engine::HapticsPlatform;

enum class HapticIntensity { Light = 0, Medium = 1, Heavy = 2 };

/// What Haptics keeps between calls; a context reset gives the desktop platform back.
struct HapticsState {
    bool androidInited = false;
    int light = 0;
    int medium = 0;
    int heavy = 0;
    std::unique_ptr<HapticsPlatform> platform;
};

/// Short vibrations in three levels, switched by the stored setting "Haptics".
class Haptics {
    static HapticsState& State() { return engine::Context::Get().Part<HapticsState>(); }

public:
    static inline bool& androidInited = State().androidInited;
    static inline int& HapticFeedbackLight = State().light;
    static inline int& HapticFeedbackMedium = State().medium;
    static inline int& HapticFeedbackHeavy = State().heavy;

    /// |intensity| below 0.33 is Light, below 0.66 Medium, else Heavy.
    static void Feedback(float intensity);
    static void Feedback(HapticIntensity level);
    static HapticIntensity LevelOf(float intensity);

    static HapticsPlatform& Platform();
    /// Replaces the platform (tests, other targets); the constants are read again on the next feedback.
    static void SetPlatform(std::unique_ptr<HapticsPlatform> platform);
};

}  // namespace game
