#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

/// The device's haptic feedback: feedback constants and a call that performs one.
class HapticsPlatform {
public:
    virtual ~HapticsPlatform() = default;
    /// Reads the platform's feedback constants for the three levels; false when the device has none.
    virtual bool ReadFeedbackConstants(int& light, int& medium, int& heavy) = 0;
    virtual void PerformHapticFeedback(int feedbackConstant) = 0;
};

/// The few Java calls the phone build needs, so the Android path is plain C++ over them.
class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;
    /// A static int field of a Java class ("android.view.HapticFeedbackConstants"); false when absent.
    virtual bool GetStaticIntField(const std::string& className, const std::string& field, int& out) = 0;
    /// Takes the game's view of the current activity; false when there is none.
    virtual bool AcquireGameView() = 0;
    /// Calls an int-argument method on the view taken by AcquireGameView.
    virtual void CallViewMethod(const std::string& method, int arg) = 0;
};

/// Android: the view's haptic feedback with the platform's feedback constants.
class AndroidHaptics final : public HapticsPlatform {
public:
    explicit AndroidHaptics(std::unique_ptr<AndroidBridge> bridge) : bridge_(std::move(bridge)) {}
    bool ReadFeedbackConstants(int& light, int& medium, int& heavy) override;
    void PerformHapticFeedback(int feedbackConstant) override;

private:
    std::unique_ptr<AndroidBridge> bridge_;
    bool hasView_ = false;
};

/// Desktop: a rumble where the host offers a haptic device (SdlRumble, WebVibration), otherwise a debug
/// line per feedback. The constants are the phone's, so both builds log alike.
class DesktopHaptics final : public HapticsPlatform {
public:
    /// Plays a rumble of `strength` (0..1) for `milliseconds`; false when there is no device.
    using Rumble = std::function<bool(float strength, int milliseconds)>;
    static constexpr int kLongPress = 0;
    static constexpr int kVirtualKey = 1;
    static constexpr int kKeyboardTap = 3;

    /// Set by the host where it has a haptic device; none by default (and after a context reset).
    static void SetRumble(Rumble rumble);

    bool ReadFeedbackConstants(int& light, int& medium, int& heavy) override;
    void PerformHapticFeedback(int feedbackConstant) override;
    int performed = 0;
    int lastConstant = -1;
};

}  // namespace engine
