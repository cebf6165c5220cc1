/*
 * Turns an object's placement and lens settings into view and projection matrices, and converts
 * points between world, viewport and screen space. World-to-screen goes through a Projection
 * snapshot, while the way back is computed from the field of view and the object's axes, without
 * inverting a matrix. Both directions carry depth along forward in z, so a projected point can be
 * converted back. Screen sizes are read live, and enabled cameras are listed with the render
 * system.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Camera) {
    b.Field("fieldOfView", &Camera::fieldOfView);
    b.Field("nearClipPlane", &Camera::nearClipPlane);
    b.Field("farClipPlane", &Camera::farClipPlane);
    b.Field("clearColor", &Camera::clearColor);
    b.Field("depth", &Camera::depth);
}

void Camera::OnEnable() { MainLoop::Current().GetSystem<RenderSystem>().Add(this); }

void Camera::OnDisable() {
    if (RenderSystem* r = MainLoop::Current().FindSystem<RenderSystem>()) r->Remove(this);
}

// Returns the first match in the render system's list. The result is null without a main loop, a
// render system or a tagged camera.
Camera* Camera::main() {
    if (!MainLoop::HasCurrent()) return nullptr;
    MainLoop& loop = MainLoop::Current();
    if (RenderSystem* r = loop.FindSystem<RenderSystem>()) {
        for (Camera* c : r->cameras())
            if (c->gameObject().CompareTag("MainCamera")) return c;
        return nullptr;
    }
    return nullptr;
}

int Camera::pixelWidth() const { return Screen::width; }
int Camera::pixelHeight() const { return Screen::height; }

float Camera::aspect() const {
    // A height of zero would divide by zero, so the view counts as square then.
    return Screen::height > 0 ? static_cast<float>(Screen::width) / static_cast<float>(Screen::height) : 1.0f;
}

Mat4 Camera::viewMatrix() const {
    // Our world is left-handed (z forward); GL's view space looks down -z, so mirror z after undoing
    // the camera's placement. Scale on the camera's object is ignored.
    const Transform& t = transform();
    Mat4 rigid = glm::translate(Mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation());
    // A point 5 units ahead has z = 5 once the placement is undone and -5 after the mirror, which
    // the projection turns into a clip w of 5.
    return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(rigid);
}

Mat4 Camera::projectionMatrix() const {
    return glm::perspective(glm::radians(fieldOfView), aspect(), nearClipPlane, farClipPlane);
}

Camera::Projection Camera::projection() const {
    Projection p;
    // The view matrix applies first, so it stands on the right. The result is a snapshot: take a
    // new one after the camera moves or the screen is resized.
    p.viewProj = projectionMatrix() * viewMatrix();
    p.position = transform().position();
    p.forward = transform().forward();
    p.width = static_cast<float>(pixelWidth());
    p.height = static_cast<float>(pixelHeight());
    return p;
}

Vec3 Camera::Projection::ToViewport(const Vec3& world) const {
    Vec4 clip = viewProj * Vec4(world, 1.0f);
    float depthAlong = glm::dot(world - position, forward);
    // w is the depth along forward; a point behind the camera keeps the mirrored projection.
    float w = std::abs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    // Dividing by w gives -1..1 across the view, which is then mapped to 0..1: a point straight
    // ahead lands on 0.5, 0.5. Points outside the view are not clamped.
    return Vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depthAlong);
}

Vec3 Camera::Projection::ToScreen(const Vec3& world) const {
    const Vec3 v = ToViewport(world);
    return Vec3(v.x * width, v.y * height, v.z);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const { return projection().ToViewport(world); }

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
    return Vec3(v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z);
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
    // At least one pixel each way keeps the division defined when the screen size is zero.
    float w = static_cast<float>(std::max(1, pixelWidth())), h = static_cast<float>(std::max(1, pixelHeight()));
    return Vec3(s.x / w, s.y / h, s.z);
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return projection().ToScreen(world); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& v) const {
    // At depth z the view spans tan(fov/2) * z up and aspect times that across.
    float halfH = std::tan(glm::radians(fieldOfView) * 0.5f) * v.z;
    float halfW = halfH * aspect();
    const Transform& t = transform();
    // Viewport 0..1 becomes -1..1 around the centre. With a 60 degree view at depth 10, halfH is
    // about 5.77, so y = 1 lies 5.77 units above the axis and y = 0.5 on it.
    return t.position() + t.forward() * v.z + t.right() * ((v.x * 2 - 1) * halfW) + t.up() * ((v.y * 2 - 1) * halfH);
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const { return ViewportToWorldPoint(ScreenToViewportPoint(s)); }

Ray Camera::ViewportPointToRay(const Vec3& v) const {
    // The incoming z is replaced by the near distance, which must not be zero: the direction is
    // taken from the camera to this point.
    Vec3 nearPoint = ViewportToWorldPoint(Vec3(v.x, v.y, nearClipPlane));
    Vec3 dir = glm::normalize(nearPoint - transform().position());
    return Ray{nearPoint, dir};
}

Ray Camera::ScreenPointToRay(const Vec3& s) const { return ViewportPointToRay(ScreenToViewportPoint(s)); }

}  // namespace engine
