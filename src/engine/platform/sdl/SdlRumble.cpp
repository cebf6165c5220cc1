/*
 * Finds the first SDL haptic device that can rumble and installs a function in DesktopHaptics that
 * plays on it. The device stays open until Close, which the destructor also calls.
 */
#include "engine/platform/sdl/SdlRumble.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/Haptics.h"

namespace engine {

bool SdlRumble::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        Log::Debug("no haptic subsystem: {}", SDL_GetError());
        return false;
    }
    // Recorded before the search, so Close gives the subsystem back even if no device is found.
    subsystem_ = true;
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        // Support alone is not enough: rumble must be initialized before it can be played.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            device_ = h;
            Log::Info("haptic feedback on {}", SDL_HapticName(i) ? SDL_HapticName(i) : "a haptic device");
            DesktopHaptics::SetRumble([h](float strength, int milliseconds) {
                return SDL_HapticRumblePlay(h, strength, static_cast<Uint32>(milliseconds)) == 0;
            });
            return true;
        }
        SDL_HapticClose(h);
    }
    return false;
}

void SdlRumble::Close() {
    if (device_) {
        // The installed function holds the raw device pointer, so it is removed before the device
        // is closed. Clearing both members makes a second Close harmless.
        DesktopHaptics::SetRumble(nullptr);
        SDL_HapticClose(static_cast<SDL_Haptic*>(device_));
        device_ = nullptr;
    }
    if (subsystem_) {
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
        subsystem_ = false;
    }
}

}  // namespace engine
