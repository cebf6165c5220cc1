#pragma once
#include "engine/core/Math.h"

namespace engine {

class Camera;
class RectTransform;
class Transform;

class RectTransformUtility {
public:
    /// The point of the rectangle's plane under a screen point, in the rectangle's local space. With no
    /// camera the screen point is taken as world x, y (screen-space canvases); with one, the camera's ray
    /// through it is used. False when the ray misses the plane.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                                   Vec2& localPoint);
    /// The same for the plane of any transform (its local x-y plane).
    static bool ScreenPointToLocalPoint(const Transform& transform, Vec2 screenPoint, const Camera* camera,
                                        Vec2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint, const Camera* camera);
    /// World to screen: through the camera, or x, y as they are with none.
    static Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world);
};

}  // namespace engine
