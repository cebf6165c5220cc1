/*
 * Flies a pooled stone along a precomputed arc. Fire samples the curve from the stone's current
 * position, so the stone must be placed first; OnFrame then walks the points at its own speed,
 * which means gravity shapes the path but not the timing. The flight ends with a contact or at the
 * last point, and both hand the stone back to its pool. OnDisable and OnEnable undo what a flight
 * changed, so that the next throw starts fresh.
 */
#include "game/enemies/LaunchStone.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/flow/G.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LaunchStone) {
    b.Field("speed", &LaunchStone::speed);
    b.Field("g", &LaunchStone::g);
    b.Field("height", &LaunchStone::height);
    b.Field("explosionRadius", &LaunchStone::explosionRadius);
    b.Field("atkdamage", &LaunchStone::atkdamage);
    b.Field("pathPointCount", &LaunchStone::pathPointCount);
    b.Field("explosionFx", &LaunchStone::explosionFx);
}

namespace {

constexpr float kGravity = -9.8f;
// Ground distance between samples, and also the limit below which a throw counts as straight down.
constexpr float kInterval = 0.1f;
// A flat or downhill throw still rises a little, so the fall time is never zero.
constexpr float kMinHeight = 0.05f;
constexpr float kMinSpeed = 0.1f;

std::string Vec(engine::Vec3 v) { return fmt::format("({:.1f}, {:.1f}, {:.1f})", v.x, v.y, v.z); }

}  // namespace

void LaunchStone::SamplePath(engine::Vec3 start, engine::Vec3 target, float h, int minCount,
                             std::vector<engine::Vec3>& out) {
    // The start itself is not stored; the first point is already one step along.
    out.clear();
    const float top = std::max(start.y, target.y) + std::max(h, kMinHeight);
    // Time to cover a height s under gravity is sqrt(2s/9.8); the minus sign cancels the negative
    // constant. From height 0 to height 0 with h 1.5, rise and fall take about 0.55 seconds each.
    const float t1 = std::sqrt((top - start.y) * (-2.0f / kGravity));
    const float t2 = std::sqrt((top - target.y) * (-2.0f / kGravity));
    const engine::Vec2 ground(target.x - start.x, target.z - start.z);
    const float distance = glm::length(ground);
    if (distance < kInterval) {
        // Nothing to cross: drop straight onto the target and on below it, so the contact happens.
        const engine::Vec3 end = target - engine::Vec3(0, 1, 0);
        // Falling from 3 above the target ends 1 below it, a drop of 4, which gives 40 points.
        const int n = std::max(2, static_cast<int>(std::ceil(std::fabs(start.y - end.y) / kInterval)));
        for (int i = 1; i <= n; ++i) out.push_back(start + (end - start) * (static_cast<float>(i) / static_cast<float>(n)));
        return;
    }
    const float vh = distance / (t1 + t2);
    // The upward speed is just what gravity uses up in t1, so the curve peaks at top and passes
    // through the target at t1 + t2. ground.y holds the z difference.
    const engine::Vec3 v(ground.x / (t1 + t2), -t1 * kGravity, ground.y / (t1 + t2));
    // Past the target the curve goes on falling until it is well below it.
    const int reach = static_cast<int>(std::ceil(distance / kInterval)) + 10;
    // A distance of 10 needs 100 steps plus 10 beyond the target, so 110 points even when minCount
    // is 100.
    const int count = std::max(minCount, reach);
    out.reserve(static_cast<size_t>(count));
    for (int i = 1; i <= count; ++i) {
        // Dividing by the ground speed spaces the points evenly along the ground, not along the
        // curve.
        const float t = static_cast<float>(i) * kInterval / vh;
        out.push_back(start + v * t + engine::Vec3(0, 0.5f * kGravity * t * t, 0));
    }
}

// Keeps the values a flight alters, for OnEnable and OnDisable to restore.
void LaunchStone::OnCreate() {
    if (engine::SceneObject* fx = explosionFx.Get()) fxPos = fx->transform().localPosition();
    startSpeed = speed;
}

// Explosion leaves the effect detached from the stone, so it is hidden and hung back in its old
// place before the next use.
void LaunchStone::OnEnable() {
    isExplosion = false;
    if (engine::SceneObject* fx = explosionFx.Get()) {
        fx->SetActive(false);
        fx->transform().SetParent(&transform(), false);
        fx->transform().SetLocalPosition(fxPos);
    }
}

void LaunchStone::OnDisable() {
    curIndex = 0;
    // OnFrame changes speed by g as it flies; without this a reused stone would begin at its last
    // speed.
    speed = startSpeed;
    isStartFly = false;
}

void LaunchStone::Fire(engine::Vec3 targetPos, engine::Transform* thrower) {
    engine::Log::Debug("targetPos {}", Vec(targetPos));
    engine::Log::Debug("transform.position {}", Vec(transform().position()));
    RecordTower = thrower;
    SamplePath(transform().position(), targetPos, height, pathPointCount, pathPoints);
    curIndex = 0;
    speed = std::max(speed, kMinSpeed);
    isStartFly = !pathPoints.empty();
}

void LaunchStone::OnFrame() {
    if (!isStartFly || isExplosion) return;
    if (curIndex >= static_cast<int>(pathPoints.size())) {
        isStartFly = false;
        return;
    }
    engine::Transform& t = transform();
    const engine::Vec3 point = pathPoints[static_cast<size_t>(curIndex)];
    // LookAt needs a direction, and there is none when the stone already sits on the point.
    if (glm::length(point - t.position()) > 1e-5f) t.LookAt(point);
    // The floor keeps the stone moving forward even when a negative g has used up its speed.
    speed = std::max(speed + g * engine::Time::deltaTime, kMinSpeed);
    t.SetPosition(engine::MoveTowards(t.position(), point, speed * engine::Time::deltaTime));
    if (glm::length(point - t.position()) < 0.03f) {
        ++curIndex;
        if (curIndex >= static_cast<int>(pathPoints.size())) {
            // Nothing struck on the way: the stone is done all the same.
            isStartFly = false;
            ObjectPoolManager::instance().RemoveGameObject(G::THROWSTONEPOOL, &gameObject());
        }
    }
}

void LaunchStone::OnTriggerEnter(engine::Collider& other) {
    // Stops a stone that touches several colliders from doing harm or returning to the pool twice.
    if (isExplosion || !isStartFly) return;
    engine::SceneObject& o = other.gameObject();
    engine::Log::Debug("{}", o.name());
    if (o.name() == "PlayerBody") {
        if (PlayerControl* p = o.GetComponentInParent<PlayerControl>()) p->Harm(atkdamage);
        Explosion();
    } else if (o.tag() == "Terrain" || o.tag() == "Stone" || o.tag() == "Tree") {
        Explosion();
    }
}

// The effect is detached at its world position before the stone goes back to the pool, so it can
// play on without it.
void LaunchStone::Explosion() {
    isExplosion = true;
    isStartFly = false;
    if (engine::SceneObject* fx = explosionFx.Get()) {
        fx->transform().SetParent(nullptr, true);
        fx->SetActive(true);
    }
    ObjectPoolManager::instance().RemoveGameObject(G::THROWSTONEPOOL, &gameObject());
}

}  // namespace game
