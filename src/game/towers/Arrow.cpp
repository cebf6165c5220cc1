/*
 * Carries an arrow from launch to hit. Take fetches one from the pool, or makes one, and sets it
 * at the tower's origin; Shoot then stores damage, shooter and target and raises isStartFly,
 * without which the physics step does nothing. Each flying step aims anew at the target's present
 * position, and a hit or a lost target ends in Retire, which returns the arrow to the pool or
 * destroys it.
 */
#include "game/towers/Arrow.h"

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/data/AudioManager.h"
#include "engine/io/SceneLoader.h"
#include "game/enemies/EnermyBase.h"
#include "game/flow/G.h"
#include "game/pools/ObjectPool.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Arrow) {
    b.Field("m_fFlySpeed", &Arrow::m_fFlySpeed);
    b.Field("aimHeight", &Arrow::aimHeight);
    b.Field("hitClip", &Arrow::hitClip);
}

void Arrow::Shoot(int atk, engine::Transform* tower, engine::Transform* aim) {
    atkDamage = atk;
    curTower = tower;
    target = aim;
    isStartFly = true;
}

void Arrow::OnPhysicsStep() {
    if (!isStartFly) return;
    engine::Transform* t = target.Get();
    if (!t || !t->gameObject().activeInHierarchy()) {
        // The enemy is gone: an arrow frozen in the air would read as a fault.
        isStartFly = false;
        Retire();
        return;
    }
    const engine::Vec3 aim = t->position() + engine::Vec3(0, aimHeight, 0);
    engine::Transform& self = transform();
    engine::Vec3 to = aim - self.position();
    float d = glm::length(to);
    // At nearly zero distance there is no direction to turn to.
    if (d > 1e-4f) self.LookAt(aim);
    const float step = m_fFlySpeed * engine::Time::fixedDeltaTime;
    // Landing on the aim point once it is within one step prevents overshoot and keeps the
    // division away from d = 0. At speed 10 and a 0.02 s step the arrow moves 0.2 at a time.
    self.SetPosition(d <= step ? aim : self.position() + to * (step / d));
    if (glm::length(aim - self.position()) >= 0.1f) return;
    isStartFly = false;
    // An enemy already dead gets neither harm nor sound, but the arrow still retires.
    if (EnermyBase* e = t->gameObject().GetComponentInParent<EnermyBase>(); e && !e->isDie) {
        e->Harm(atkDamage, curTower.Get(), TargetType::Tower);
        if (AudioManager* a = AudioManager::instance.Get()) a->PlaySfx(hitClip, 0, 0.7f);
    }
    Retire();
}

engine::SceneObject* Arrow::Take(engine::Transform& tower) {
    ObjectPool* pool = ObjectPoolManager::instance().FindPool(G::ARROWPOOL);
    if (!pool) return engine::Instantiate(kTemplate, &tower);
    engine::SceneObject* o = pool->Get(engine::Vec3(0), engine::Vec3(0), 0);
    if (!o) return nullptr;
    engine::Transform& t = o->transform();
    t.SetParent(&tower, false);
    // Where a fresh copy starts: the template's root keeps the default placement.
    t.SetLocalPosition(engine::Vec3(0));
    t.SetLocalRotation(engine::Quat(1, 0, 0, 0));
    t.SetLocalScale(engine::Vec3(1));
    return o;
}

void Arrow::Retire() {
    if (ObjectPool* pool = ObjectPoolManager::instance().FindPool(G::ARROWPOOL)) {
        pool->Remove(&gameObject());
        return;
    }
    gameObject().SetActive(false);
    engine::Destroy(&gameObject());
}

}  // namespace game
