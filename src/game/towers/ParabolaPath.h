#pragma once
#include "engine/core/Math.h"

namespace game {

/// A thrown object's flight from a start to a target over an apex `height` above the higher end.
class ParabolaPath {
public:
    /// Below this apex height the path would have no rise to fall from.
    static constexpr float kMinHeight = 0.05f;

    engine::Vec3 m_startPos{0, 0, 0};
    engine::Vec3 m_targetPos{0, 0, 0};
    engine::Vec3 m_velocityStart{0, 0, 0};
    float m_gravity = -9.8f;

    void InitPath(engine::Vec3 startPos, engine::Vec3 targetPos, float height, float gravity);
    void ResetTargetPos(engine::Vec3 targetPos, float height);
    void ResetVelocity(engine::Vec3 velocity) { m_velocityStart = velocity; }
    /// The point `count` x `interval` along the ground from the start (count 0: the start).
    engine::Vec3 GetPathPoint(int count, float interval) const;
    /// The point `t` seconds after the start.
    engine::Vec3 PointAt(float t) const;
    engine::Vec3 GetTargetPos() const { return m_targetPos; }
    /// Ground-plane distance from start to target.
    float Distance() const;
    /// Seconds from the start to the target.
    float FlightTime() const { return flightTime_; }

private:
    float flightTime_ = 0;
};

}  // namespace game
