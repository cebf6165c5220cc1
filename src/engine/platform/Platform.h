#pragma once

namespace engine {

/// The host's window (or lack of one): OS events, the GL context and showing a finished frame.
/// Drawing itself belongs to the renderer, which only asks for a current context.
class Platform {
public:
    virtual ~Platform() = default;

    /// Handles the OS events queued since the last call, handing pointer events to the input module.
    /// Returns false once the user asked to close the program.
    virtual bool PumpEvents() = 0;

    /// Makes a GL ES 3 context current, creating it on first use. False (logged once) when none can be had.
    virtual bool AcquireGraphics() = 0;
    virtual bool hasGraphics() const = 0;
    /// True when the context speaks GLSL ES ("#version 300 es"), false for a desktop 3.3 core context.
    virtual bool isGles() const = 0;

    /// Size of the drawable area in pixels.
    virtual int width() const = 0;
    virtual int height() const = 0;

    /// A window shows every frame; headless draws only the frames that are asked for.
    virtual bool drawsEveryFrame() const = 0;
    /// Whether the renderer should copy its frame into the window's framebuffer (0) before Present.
    virtual bool hasWindow() const = 0;
    /// The share of width() and height() the 3D scene is drawn at before it is stretched to the frame
    /// (the UI is always drawn at full size): below 1 where filling every pixel costs too much.
    virtual float sceneScale() const { return 1.0f; }
    /// Shows the frame drawn into the window's framebuffer.
    virtual void Present() = 0;
};

}  // namespace engine
