#pragma once
// The touches and the mouse of the current frame. The platform (SDL events) or the host's scripted
// input injects raw events at any time; phase 1 of the frame turns them into this frame's state.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Canceled = 4 };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};       ///< screen pixels, origin bottom-left
    Vec2 deltaPosition{0, 0};  ///< movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

class Input {
public:
    // ---- reading (game code) ----
    static int touchCount();
    /// The i-th touch of this frame, in the order the fingers went down.
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    /// Screen pixels from the bottom-left corner, z = 0.
    static Vec3 mousePosition();
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);

    // ---- injection (platform, host scripts, tests) ----
    /// A finger event; positions in screen pixels from the bottom-left. A finger that is down and gets
    /// no event in a frame reads Stationary.
    static void InjectTouch(int fingerId, TouchPhase phase, Vec2 position);
    static void InjectMouseMove(Vec2 position);
    static void InjectMouseButton(int button, bool down, Vec2 position);
    static void InjectMouseButton(int button, bool down);

    /// Turns the events injected since the previous call into this frame's state (phase 1, done by
    /// InputSystem). A finger that goes down and up within one frame reads Began, and Ended one frame
    /// later; a button pressed and released within one frame likewise reads down, then up.
    static void BeginFrame();
    /// Forgets all touches, buttons and pending events.
    static void Reset();

    static constexpr int kMouseButtons = 3;
};

}  // namespace engine
