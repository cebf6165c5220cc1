/*
 * Turns a path into evenly timed points and moves a transform along them, with index and speed
 * kept by the caller between frames.
 */
#include "game/towers/ShellFlight.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace game {

void ShellFlight::Sample(const ParabolaPath& path, int count, std::vector<engine::Vec3>& out) {
    out.clear();
    // A count of 0 or less still yields one point, the target itself.
    count = std::max(1, count);
    out.reserve(static_cast<size_t>(count));
    const float total = path.FlightTime();
    for (int k = 1; k <= count; ++k) out.push_back(path.PointAt(total * static_cast<float>(k) / static_cast<float>(count)));
}

bool ShellFlight::Step(engine::Transform& t, const std::vector<engine::Vec3>& points, int& curIndex, float& speed,
                       float g, float dt) {
    if (curIndex < 0 || curIndex >= static_cast<int>(points.size())) return true;
    const engine::Vec3 point = points[static_cast<size_t>(curIndex)];
    const engine::Vec3 here = t.position();
    const engine::Vec3 to = point - here;
    const float d = glm::length(to);
    if (d > 1e-4f) t.LookAt(point);
    speed = std::max(kMinSpeed, speed + g * dt);
    const float step = speed * dt;
    // Stops at the point instead of overshooting, and avoids dividing by zero when already there.
    // At most one point is passed per call.
    t.SetPosition(d <= step ? point : here + to * (step / d));
    if (glm::length(point - t.position()) < 0.03f) {
        ++curIndex;
        if (curIndex >= static_cast<int>(points.size())) return true;
    }
    return false;
}

}  // namespace game
