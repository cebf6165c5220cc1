#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/platform/PointerEvent.h"

namespace engine {

/// The browser page: a WebGL2 context on its canvas, sized to the canvas' place on the page times the
/// device pixel ratio. Touch and mouse are queued as they arrive and handed on at the next PumpEvents.
class WebPlatform final : public Platform {
public:
    WebPlatform();
    ~WebPlatform() override;

    /// Creates the context on the canvas the selector names; false with error() set when WebGL2 is missing.
    bool Open(const std::string& canvasSelector = "#canvas");
    const std::string& error() const { return error_; }
    void SetPointerSink(PointerEventSink sink) { sink_ = std::move(sink); }

    bool PumpEvents() override;
    bool AcquireGraphics() override;
    bool hasGraphics() const override { return context_ != 0 && !contextLost_; }
    bool isGles() const override { return true; }
    int width() const override { return drawWidth_; }
    int height() const override { return drawHeight_; }
    bool drawsEveryFrame() const override { return true; }
    bool hasWindow() const override { return true; }
    void Present() override {}
    float sceneScale() const override { return sceneScale_; }

    /// The scene's pixels per CSS pixel at most: beyond it, sharper 3D costs more fill than phones'
    /// and software GPUs have to spare (the UI still gets every device pixel).
    static constexpr double kScenePixelRatio = 1.0;

    /// The tab is hidden: the game stands still until it shows again.
    bool hidden() const { return hidden_; }
    /// The browser took the GL context away; the page offers a reload.
    bool contextLost() const { return contextLost_; }

    /// Maps a point in CSS pixels from the canvas' top-left into screen pixels from the bottom-left.
    static Vec2 FromCanvas(double x, double y, double cssW, double cssH, int drawW, int drawH);

    // Called from the browser's event callbacks.
    void Queue(const PointerEvent& e) { queued_.push_back(e); }
    void SetHidden(bool hidden) { hidden_ = hidden; }
    void SetContextLost(bool lost) { contextLost_ = lost; }
    void MarkResized() { resized_ = true; }
    double cssWidth() const { return cssWidth_; }
    double cssHeight() const { return cssHeight_; }

private:
    void RefreshSize();
    std::string selector_;
    intptr_t context_ = 0;
    int drawWidth_ = 1;
    int drawHeight_ = 1;
    double cssWidth_ = 1;
    double cssHeight_ = 1;
    float sceneScale_ = 1.0f;
    bool resized_ = true;
    bool hidden_ = false;
    bool contextLost_ = false;
    std::string error_;
    PointerEventSink sink_;
    std::vector<PointerEvent> queued_;
};

}  // namespace engine
