#pragma once
#include <memory>
#include <string>

#include "engine/platform/Platform.h"

namespace engine {

/// No window. A GL context (EGL, surfaceless, on Mesa) is created only when a frame must be drawn, so
/// runs without screenshots never touch GL. The renderer draws into its own framebuffer object.
class HeadlessPlatform final : public Platform {
public:
    HeadlessPlatform(int width, int height);
    ~HeadlessPlatform() override;

    bool PumpEvents() override { return true; }
    bool AcquireGraphics() override;
    bool hasGraphics() const override { return egl_ != nullptr; }
    bool isGles() const override { return true; }
    int width() const override { return width_; }
    int height() const override { return height_; }
    bool drawsEveryFrame() const override { return false; }
    bool hasWindow() const override { return false; }
    void Present() override {}

    /// Why AcquireGraphics failed (logged only at Debug: the caller reports it in one line).
    const std::string& error() const { return error_; }

private:
    struct Egl;
    int width_;
    int height_;
    bool failed_ = false;
    std::string error_;
    std::unique_ptr<Egl> egl_;
};

}  // namespace engine
