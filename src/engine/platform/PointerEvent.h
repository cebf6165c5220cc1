#pragma once
#include <functional>

#include "engine/core/Math.h"

namespace engine {

/// A mouse or finger event from the OS, already in screen pixels (origin bottom-left).
struct PointerEvent {
    enum class Kind { MouseDown, MouseUp, MouseMove, FingerDown, FingerMove, FingerUp, FingerCancel };
    Kind kind = Kind::MouseMove;
    int finger = 0;  ///< finger id for finger events, the button (0 = left) for mouse events
    Vec2 position{0, 0};
};

/// Receives the pointer events a platform translates; the host connects it to the input module.
using PointerEventSink = std::function<void(const PointerEvent&)>;

/// Hands a pointer event to engine::Input (the sink a window uses unless told otherwise).
void InjectPointerEvent(const PointerEvent& e);

}  // namespace engine
