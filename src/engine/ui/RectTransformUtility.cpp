/*
 * Maps screen points onto the planes of UI transforms, and world points back to the screen. The
 * point lookups and the containment test share ScreenToPlane, which intersects a line or camera
 * ray with the transform's local x-y plane and converts the hit to local coordinates.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace engine {

namespace {

bool ScreenToPlane(const Transform& t, Vec2 screen, const Camera* camera, Vec2& local) {
    Vec3 origin{screen.x, screen.y, 0}, direction{0, 0, 1};
    bool anyDirection = true;
    if (camera) {
        Ray ray = camera->ScreenPointToRay(screen);
        origin = ray.origin;
        direction = ray.direction;
        anyDirection = false;
    }
    const Mat4& m = t.localToWorldMatrix();
    Vec3 p0 = Vec3(m[3]);
    Vec3 normal = glm::cross(Vec3(m[0]), Vec3(m[1]));
    float denom = glm::dot(direction, normal);
    // Near zero when the line runs along the plane, or when a collapsed x or y axis leaves no
    // normal; local stays unwritten then.
    if (std::fabs(denom) < 1e-12f) return false;
    // The normal's length cancels out, so it needs no normalising: from z 0 along +z to a plane at
    // z 5 with a normal of length 4, 20 / 4 gives 5.
    float d = glm::dot(p0 - origin, normal) / denom;
    // Without a camera the screen point is a line through the canvas, not a ray from an eye.
    if (!anyDirection && d < 0) return false;
    Vec3 hit = origin + direction * d;
    local = Vec2(t.worldToLocalMatrix() * Vec4(hit, 1.0f));
    return true;
}

}  // namespace

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                              const Camera* camera, Vec2& localPoint) {
    return ScreenToPlane(rect.transform(), screenPoint, camera, localPoint);
}

bool RectTransformUtility::ScreenPointToLocalPoint(const Transform& t, Vec2 screenPoint, const Camera* camera,
                                                   Vec2& localPoint) {
    return ScreenToPlane(t, screenPoint, camera, localPoint);
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint,
                                                        const Camera* camera) {
    Vec2 local;
    return ScreenToPlane(rect.transform(), screenPoint, camera, local) && rect.rect().Contains(local);
}

Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vec3& world) {
    return camera ? Vec2(camera->WorldToScreenPoint(world)) : Vec2(world);
}

}  // namespace engine
