#pragma once

namespace engine {

/// The game's short vibrations through the browser's vibration call, where the browser has one.
class WebVibration {
public:
    bool Open();
    void Close();
    ~WebVibration() { Close(); }

private:
    bool open_ = false;
};

}  // namespace engine
