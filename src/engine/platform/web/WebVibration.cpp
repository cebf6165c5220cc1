/*
 * Routes rumble requests into the browser's vibration call: opening installs a handler when the
 * browser supports it, and closing removes it only if this object installed one.
 */
#include "engine/platform/web/WebVibration.h"

#include <emscripten/emscripten.h>

#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"

namespace engine {

bool WebVibration::Open() {
    const bool available = EM_ASM_INT({ return typeof navigator !== 'undefined' && !!navigator.vibrate ? 1 : 0; }) != 0;
    if (!available) {
        Log::Debug("web: this browser cannot vibrate");
        return false;
    }
    DesktopHaptics::SetRumble([](float strength, int milliseconds) {
        // The call has no strength: a weak buzz is made shorter instead.
        const int ms = strength >= 1.0f ? milliseconds : static_cast<int>(static_cast<float>(milliseconds) * strength);
        // Strength 0.25 for 40 ms becomes 10 ms. The minimum is 1 because vibrate(0) cancels a
        // running vibration.
        return EM_ASM_INT({ return navigator.vibrate($0) ? 1 : 0; }, ms > 0 ? ms : 1) != 0;
    });
    open_ = true;
    return true;
}

void WebVibration::Close() {
    if (!open_) return;
    DesktopHaptics::SetRumble(nullptr);
    open_ = false;
}

}  // namespace engine
