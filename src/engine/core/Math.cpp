#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

HalfTurn HalfTurnOf(float degrees) {
    const float h = glm::radians(degrees) * 0.5f;
    return {std::sin(h), std::cos(h)};
}

Quat QuatFromHalfTurns(const HalfTurn& ax, const HalfTurn& ay, const HalfTurn& az) {
    // qy * qx * qz of the turns about the three axes, multiplied out: the terms dropped are products
    // with those quaternions' zeros.
    const float sx = ax.s, cx = ax.c, sy = ay.s, cy = ay.c, sz = az.s, cz = az.c;
    const float w = cy * cx, x = cy * sx, y = sy * cx, z = -(sy * sx);
    return Quat(w * cz - z * sz, x * cz + y * sz, y * cz - x * sz, w * sz + z * cz);
}

Quat QuatFromEuler(const Vec3& d) { return QuatFromHalfTurns(HalfTurnOf(d.x), HalfTurnOf(d.y), HalfTurnOf(d.z)); }

float WrapAngle(float degrees) {
    // Already in range (most angles are): fmod would hand back these very bits.
    if (degrees >= 0.0f && degrees < 360.0f) return degrees;
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 EulerFromQuat(const Quat& q) { return EulerFromQuatSkipping(q, -1); }

Vec3 EulerFromQuatSkipping(const Quat& q, int skip) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; R = Ry Rx Rz gives row1,col2 = -sin(x).
    // The pitch from atan2 stays exact near straight up or down, where asin loses its precision.
    const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
    const float cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    Vec3 e(0);
    if (skip != 0) e.x = WrapAngle(glm::degrees(std::atan2(sx, cx)));
    if (cx > 3e-4f) {
        if (skip != 1) e.y = WrapAngle(glm::degrees(std::atan2(m[2][0], m[2][2])));
        if (skip != 2) e.z = WrapAngle(glm::degrees(std::atan2(m[0][1], m[1][1])));
    } else {
        // Gimbal lock: fold the roll into the heading (the roll stays 0).
        if (skip != 1) e.y = WrapAngle(glm::degrees(std::atan2(-m[0][2], m[0][0])));
    }
    return e;
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (len < 1e-6f) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 u = up;
    if (glm::length(glm::cross(f, u)) < 1e-5f) {
        // Looking straight along `up`: any perpendicular keeps the rotation defined.
        u = std::abs(f.z) < 0.9f ? kForward : kRight;
        u = glm::cross(glm::cross(f, u), f);
    }
    const Vec3 right = glm::normalize(glm::cross(u, f));
    const Vec3 realUp = glm::cross(f, right);
    glm::mat3 m;
    m[0] = right;
    m[1] = realUp;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

float DeltaAngle(float a, float b) {
    float d = WrapAngle(b - a);
    // From 10 to 350 the wrapped difference is 340, which becomes -20, the shorter way round.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float d = DeltaAngle(current, target);
    if (std::abs(d) <= maxDelta) return target;
    // The sum isn't wrapped: going from 350 to 10 by at most 15 gives 365.
    return current + (d > 0 ? maxDelta : -maxDelta);
}

float AngleBetween(const Quat& a, const Quat& b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; the cap keeps
    // rounding from pushing acos out of its domain.
    const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

float AngleBetween(const Vec3& a, const Vec3& b) {
    const float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    const float angle = AngleBetween(from, to);
    if (angle <= maxDegrees || angle < 1e-4f) return to;
    return glm::slerp(from, to, maxDegrees / angle);
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDistance || len < 1e-9f) return target;
    return current + d / len * maxDistance;
}

}  // namespace engine
