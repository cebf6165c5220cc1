/*
 * Solves a throw from start, target and apex height, then gives positions on it by time or ground
 * distance. InitPath must come first, since ResetTargetPos builds on the stored start and gravity.
 */
#include "game/towers/ParabolaPath.h"

#include <algorithm>
#include <cmath>

#include "game/flow/G.h"

namespace game {

void ParabolaPath::InitPath(engine::Vec3 startPos, engine::Vec3 targetPos, float height, float gravity) {
    m_startPos = startPos;
    // The roots below need a negative gravity, so zero or positive values fall back to -9.8.
    m_gravity = gravity < 0 ? gravity : -9.8f;
    ResetTargetPos(targetPos, height);
}

void ParabolaPath::ResetTargetPos(engine::Vec3 targetPos, float height) {
    m_targetPos = targetPos;
    const float top = std::max(m_startPos.y, targetPos.y) + std::max(height, kMinHeight);
    // Rise time: 1.5 up at gravity -9.8 takes about 0.55 s. The minimum height keeps the total
    // above zero for the divisions below.
    const float t1 = std::sqrt((top - m_startPos.y) * (-2.0f / m_gravity));
    const float t2 = std::sqrt((top - targetPos.y) * (-2.0f / m_gravity));
    flightTime_ = t1 + t2;
    m_velocityStart = engine::Vec3((targetPos.x - m_startPos.x) / flightTime_, -t1 * m_gravity,
                                   (targetPos.z - m_startPos.z) / flightTime_);
}

engine::Vec3 ParabolaPath::GetPathPoint(int count, float interval) const {
    if (count <= 0) return m_startPos;
    const float ground = std::sqrt(m_velocityStart.x * m_velocityStart.x + m_velocityStart.z * m_velocityStart.z);
    // Straight up and down: count steps through the flight time instead of along the ground.
    const float t = ground > 1e-6f ? static_cast<float>(count) * interval / ground : static_cast<float>(count) * interval;
    return PointAt(t);
}

engine::Vec3 ParabolaPath::PointAt(float t) const {
    return m_startPos + m_velocityStart * t + engine::Vec3(0, 0.5f * m_gravity * t * t, 0);
}

float ParabolaPath::Distance() const { return G::PointXZDistance(m_startPos, m_targetPos); }

}  // namespace game
