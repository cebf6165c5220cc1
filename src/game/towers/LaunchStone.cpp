/*
 * Flies a pooled stone along an arc of points computed in advance and ends the flight by a hit or
 * by reaching the target. Fire fills pathPoints and raises isStartFly, then OnFrame moves the
 * stone while OnTriggerEnter waits for contacts. Both endings hand the object to
 * ObjectPoolManager, so OnDisable and OnEnable put back what a flight changed before the next
 * throw.
 */
#include "game/towers/LaunchStone.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/flow/G.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/towers/ShellFlight.h"
#include "game/towers/Tower.h"

namespace game {
ENGINE_REGISTER_COMPONENT(LaunchStone) {
    b.Field("speed", &LaunchStone::speed);
    b.Field("g", &LaunchStone::g);
    b.Field("height", &LaunchStone::height);
    b.Field("explosionRadius", &LaunchStone::explosionRadius);
    b.Field("atkdamage", &LaunchStone::atkdamage);
    b.Field("pathPointCount", &LaunchStone::pathPointCount);
    b.Field("explosionFx", &LaunchStone::explosionFx);
    b.Method("Explosion", &LaunchStone::Explosion);
}

void LaunchStone::OnCreate() {
    // Remembered here because Explosion detaches the effect, and OnEnable needs its original
    // offset to put it back.
    if (engine::SceneObject* fx = explosionFx.Get()) fxPos = fx->transform().localPosition();
    startSpeed = speed;
}

void LaunchStone::OnEnable() {
    isExplosion = false;
    if (engine::SceneObject* fx = explosionFx.Get()) {
        fx->SetActive(false);
        // Explosion left the effect without a parent, so a reused stone has to take it back before
        // flying again.
        fx->transform().SetParent(&transform(), false);
        fx->transform().SetLocalPosition(fxPos);
    }
}

void LaunchStone::OnDisable() {
    curIndex = 0;
    // ShellFlight::Step raises speed in place; without this reset each reuse would start faster
    // than the last.
    speed = startSpeed;
    isStartFly = false;
}

void LaunchStone::Fire(engine::Vec3 targetPos, engine::Transform* thrower) {
    const engine::Vec3 from = transform().position();
    engine::Log::Debug("targetPos ({:.1f}, {:.1f}, {:.1f})", targetPos.x, targetPos.y, targetPos.z);
    engine::Log::Debug("transform.position ({:.1f}, {:.1f}, {:.1f})", from.x, from.y, from.z);
    RecordTower = thrower;
    shellPath.InitPath(transform().position(), targetPos, height, -9.8f);
    ShellFlight::Sample(shellPath, pathPointCount, pathPoints);
    curIndex = 0;
    isStartFly = true;
}

void LaunchStone::OnFrame() {
    if (!isStartFly || isExplosion) return;
    if (ShellFlight::Step(transform(), pathPoints, curIndex, speed, g, engine::Time::deltaTime)) {
        isStartFly = false;
        // Nothing struck on the way: the stone is done and the pool wants it back.
        ObjectPoolManager::instance().RemoveGameObject(G::THROWSTONEPOOL, &gameObject());
    }
}

void LaunchStone::OnTriggerEnter(engine::Collider& other) {
    // Contacts count only in flight, so a stone not yet fired or already burst harms nothing.
    if (isExplosion || !isStartFly) return;
    engine::SceneObject& o = other.gameObject();
    engine::Log::Debug("{}", o.name());
    if (o.name() == "PlayerBody") {
        if (PlayerControl* p = o.GetComponentInParent<PlayerControl>()) p->Harm(atkdamage);
        Explosion();
    } else if (o.CompareTag("Tower")) {
        if (Tower* t = o.GetComponentInParent<Tower>()) t->Harm(atkdamage);
        Explosion();
    } else if (o.CompareTag("Terrain") || o.CompareTag("Stone") || o.CompareTag("Tree")) {
        Explosion();
    }
}

void LaunchStone::Explosion() {
    if (isExplosion) return;
    isExplosion = true;
    isStartFly = false;
    if (engine::SceneObject* fx = explosionFx.Get()) {
        // Detached with its world position kept, so the effect does not depend on the stone's
        // object, which goes back to the pool below.
        fx->transform().SetParent(nullptr, true);
        fx->SetActive(true);
    }
    ObjectPoolManager::instance().RemoveGameObject(G::THROWSTONEPOOL, &gameObject());
}

}  // namespace game
