#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MainLoop.h"

namespace engine {

class Platform;
class Renderer;
class Camera;
class Light;
class BlobShadow;
class ParticleEmitter;
struct UiDrawList;

/// Draw calls of the last drawn frame, by pass.
struct RenderStats {
    int sceneDrawCalls = 0;
    int uiDrawCalls = 0;
    int triangles = 0;
    /// Scene objects left out because they lie outside the camera's view.
    int culled = 0;
    int drawnFrames = 0;
};

/// RGBA8 pixels, first row at the top.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

/// Draws the scene and then the UI in phase 10. It touches GL only on frames it actually draws: every
/// frame with a window, only requested frames headless (and never without a platform).
class RenderSystem final : public EngineSystem {
public:
    explicit RenderSystem(MainLoop& loop);
    ~RenderSystem() override;

    /// The platform whose context and window are drawn into (null: draw nothing). GL objects are
    /// released before the platform changes, so detach (null) before destroying the platform.
    void SetPlatform(Platform* platform);
    Platform* platform() const { return platform_; }
    /// Draw the coming frame even where frames are only drawn on request (headless screenshots).
    void RequestFrame() { frameRequested_ = true; }
    /// Whether this frame's Draw will render (the UI may skip building its lists otherwise).
    bool WillDrawThisFrame() const;

    /// Blocks until GL has finished the frames drawn so far (timing).
    void WaitForGpu();
    /// Copies the last drawn frame; false when nothing has been drawn, or when the last frame went
    /// straight to a window (a frame to be read is asked for with RequestFrame).
    bool ReadPixels(FramePixels& out);
    /// Writes the last drawn frame as a PNG. On failure returns false and sets `error`, or logs it
    /// when no `error` is given.
    bool SaveScreenshot(const std::string& path, std::string* error = nullptr);

    /// A canvas's list for this frame; drawn after the scene in submission order, then forgotten.
    /// The list must live until the end of this frame's Draw.
    void SubmitUi(const UiDrawList& list);
    const RenderStats& stats() const { return stats_; }

    void Draw() override;
    void BeforeSceneUnload() override;
    /// After the UI system, whose Draw submits its lists.
    int Order() const override { return kOrder; }
    static constexpr int kOrder = 1000;

    // ---- registration by the components ----
    void Add(Renderer* r);
    void Remove(Renderer* r);
    void Add(Camera* c);
    void Remove(Camera* c);
    void Add(Light* l);
    void Remove(Light* l);
    void Add(BlobShadow* s);
    void Remove(BlobShadow* s);
    void Add(ParticleEmitter* e);
    void Remove(ParticleEmitter* e);
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<Renderer*>& renderers() const { return renderers_; }

private:
    struct Gpu;
    void ReleaseGpu();
    Platform* platform_ = nullptr;
    bool frameRequested_ = false;
    std::unique_ptr<Gpu> gpu_;
    std::vector<Renderer*> renderers_;
    std::vector<Camera*> cameras_;
    std::vector<Light*> lights_;
    std::vector<BlobShadow*> shadows_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<const UiDrawList*> uiLists_;
    RenderStats stats_;
};

}  // namespace engine
