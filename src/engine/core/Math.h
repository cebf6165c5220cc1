#pragma once
// Space conventions: x right, y up, z forward; Euler angles in degrees applied z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

/// RGBA colour, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Green() { return {0, 1, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    Vec4 ToVec4() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

/// q = qy * qx * qz, angles in degrees.
Quat QuatFromEuler(const Vec3& degrees);
/// The sine and cosine of half an angle given in degrees: what QuatFromEuler takes of each axis, so a
/// caller that keeps them for angles that did not change gets the very same rotation.
struct HalfTurn {
    float s = 0, c = 1;
};
HalfTurn HalfTurnOf(float degrees);
/// QuatFromEuler from the three axes' half turns.
Quat QuatFromHalfTurns(const HalfTurn& x, const HalfTurn& y, const HalfTurn& z);
/// Each angle in [0, 360).
Vec3 EulerFromQuat(const Quat& q);
/// EulerFromQuat with the angle about axis `skip` (0, 1, 2) left at 0 and not worked out.
Vec3 EulerFromQuatSkipping(const Quat& q, int skip);
/// A rotation whose forward is `forward`; guards zero and vertical directions, which glm mishandles.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Wraps an angle into [0, 360).
float WrapAngle(float degrees);
/// Signed smallest difference b - a in (-180, 180].
float DeltaAngle(float a, float b);
float MoveTowardsAngle(float current, float target, float maxDelta);
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float AngleBetween(const Quat& a, const Quat& b);
/// Angle in degrees between two vectors, 0..180.
float AngleBetween(const Vec3& a, const Vec3& b);
float Lerp(float a, float b, float t);
float Clamp01(float v);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);

}  // namespace engine
