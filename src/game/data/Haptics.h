#pragma once
#include <memory>

namespace game {

enum class HapticIntensity { Light = 0, Medium = 1, Heavy = 2 };

/// The device's haptic feedback as the game uses it: feedback constants and a call that performs one.
class HapticsPlatform {
public:
    virtual ~HapticsPlatform() = default;
    /// Reads the platform's feedback constants for the three levels; false when the device has none.
    virtual bool ReadFeedbackConstants(int& light, int& medium, int& heavy) = 0;
    virtual void PerformHapticFeedback(int feedbackConstant) = 0;
};

/// Desktop: the device constants of the phone build, and a debug line per feedback (no rumble device).
class DesktopHaptics final : public HapticsPlatform {
public:
    bool ReadFeedbackConstants(int& light, int& medium, int& heavy) override;
    void PerformHapticFeedback(int feedbackConstant) override;
    int performed = 0;
    int lastConstant = -1;
};

/// Short vibrations in three levels, switched by the stored setting "Haptics".
class Haptics {
public:
    static inline bool androidInited = false;
    static inline int HapticFeedbackLight = 0;
    static inline int HapticFeedbackMedium = 0;
    static inline int HapticFeedbackHeavy = 0;

    /// |intensity| below 0.33 is Light, below 0.66 Medium, else Heavy.
    static void Feedback(float intensity);
    static void Feedback(HapticIntensity level);
    static HapticIntensity LevelOf(float intensity);

    static HapticsPlatform& Platform();
    /// Replaces the platform (tests, other targets); the constants are read again on the next feedback.
    static void SetPlatform(std::unique_ptr<HapticsPlatform> platform);
};

}  // namespace game
