#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A half line: origin plus a unit direction.
struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

/// A perspective view through the object's forward (+z), filling the screen. Screen points are pixels
/// from the bottom-left corner; viewport points run 0..1; the z of either is the depth along forward.
class Camera final : public Component {
    ENGINE_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color clearColor{0.55f, 0.80f, 0.93f, 1.0f};
    /// Cameras draw in increasing depth; only the first one clears the colour.
    int depth = 0;

    /// The enabled camera whose object is tagged "MainCamera", or null.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    /// World to GL view space (looking down -z).
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;

    /// What projecting a world point needs, gathered once for many points (a world-space canvas
    /// projects every vertex of its HUD each frame); gives the same values as the calls below.
    struct Projection {
        Mat4 viewProj;
        Vec3 position, forward;
        float width = 0, height = 0;
        Vec3 ToViewport(const Vec3& world) const;
        Vec3 ToScreen(const Vec3& world) const;
    };
    Projection projection() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    /// The world point at screen (x, y) and depth z along forward.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    /// From the near plane through the screen point (only x and y are used).
    Ray ScreenPointToRay(const Vec3& screen) const;
    Ray ScreenPointToRay(const Vec2& screen) const { return ScreenPointToRay(Vec3(screen, 0)); }
    Ray ViewportPointToRay(const Vec3& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
