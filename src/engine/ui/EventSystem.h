#pragma once
#include "engine/core/Math.h"

namespace engine {

class Graphic;

/// Pointer tests against the UI of the running loop.
class EventSystem {
public:
    /// Whether an active raycast target of a screen-space canvas is under the screen point (graphics
    /// under a canvas group that blocks no raycasts or is faded to alpha 0 do not count).
    static bool IsPointerOverControl(Vec2 screenPoint);
    /// For the touch with this finger id (false when the finger is not down).
    static bool IsPointerOverControl(int fingerId);
    /// For the first touch, or the mouse when there is no touch.
    static bool IsPointerOverControl();
    /// The topmost raycast target under the point, or null.
    static Graphic* RaycastTop(Vec2 screenPoint);
};

}  // namespace engine
