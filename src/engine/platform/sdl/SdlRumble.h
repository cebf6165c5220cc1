#pragma once

namespace engine {

/// Where the desktop has a rumble-capable haptic device, the game's short vibrations play on it.
/// Window runs only; a headless run keeps the debug lines. Holds the device until Close.
class SdlRumble {
public:
    /// False (and the game logs its feedback instead) when SDL finds no device with a rumble.
    bool Open();
    void Close();
    ~SdlRumble() { Close(); }

private:
    void* device_ = nullptr;
    bool subsystem_ = false;
};

}  // namespace engine
