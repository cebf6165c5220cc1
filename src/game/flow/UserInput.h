#pragma once
#include <functional>

#include "engine/core/Math.h"

namespace game {

/// Reads the first touch (or the mouse when no finger is down) once per frame and reports it as
/// start, move, stationary and end events in screen pixels.
class UserInput {
public:
    using Handler = std::function<void(engine::Vec2)>;

    /// Mouse mode: a press is in progress and its start has been reported.
    bool moving = false;
    /// Mouse mode: the mouse position of the previous frame.
    engine::Vec3 prevPos{0, 0, 0};
    /// Mouse mode: a move shorter than this (pixels) between two frames counts as stationary.
    float threshold = 1;
    Handler controlStart, controlMove, controlStationary, controlEnd;

    UserInput(Handler start, Handler move, Handler end);
    UserInput(Handler start, Handler move, Handler stationary, Handler end);

    /// With `isMaskUI`, events over a HUD control are ignored.
    void UserControl(bool isMaskUI);

private:
    static void Report(const Handler& h, engine::Vec2 pos) {
        if (h) h(pos);
    }
    void TouchControl(bool isMaskUI);
    void MouseControl(bool isMaskUI);
};

}  // namespace game
