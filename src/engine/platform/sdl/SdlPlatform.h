#pragma once
#include <memory>
#include <string>

#include "engine/platform/Platform.h"
#include "engine/platform/PointerEvent.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

/// A desktop window with a GL ES 3.0 context (GL 3.3 core where ES cannot be had).
class SdlPlatform final : public Platform {
public:
    SdlPlatform();
    ~SdlPlatform() override;

    /// Opens the window; false with error() set when SDL or GL cannot be started.
    bool Open(const std::string& title, int width, int height, bool vsync = true);
    const std::string& error() const { return error_; }

    /// Where pointer events go; by default into engine::Input.
    void SetPointerSink(PointerEventSink sink) { sink_ = std::move(sink); }

    bool PumpEvents() override;
    bool AcquireGraphics() override;
    bool hasGraphics() const override { return context_ != nullptr; }
    bool isGles() const override { return gles_; }
    int width() const override { return drawWidth_; }
    int height() const override { return drawHeight_; }
    bool drawsEveryFrame() const override { return true; }
    bool hasWindow() const override { return true; }
    void Present() override;

    /// Turns one SDL event into pointer events for a window of the given sizes (logical points and
    /// drawable pixels). Returns false for a quit request. Public so it can be checked without a window.
    static bool Translate(const SDL_Event& e, int windowW, int windowH, int drawW, int drawH,
                          const PointerEventSink& sink);

private:
    void RefreshSize();
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = true;
    bool sdlStarted_ = false;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    int drawWidth_ = 0;
    int drawHeight_ = 0;
    std::string error_;
    PointerEventSink sink_;
};

}  // namespace engine
