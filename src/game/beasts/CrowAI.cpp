/*
 * Steers by a force that is worked out on a timer and applied every frame. OnStart starts a
 * routine that schedules CalcForce by its registered name and later starts the animation.
 * CalcForce leaves its result in sumForce, and OnFrame keeps adding that same force to velocity
 * until the next run replaces it.
 */
#include "game/beasts/CrowAI.h"

#include "engine/anim/LegacyAnimation.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace game {

ENGINE_REGISTER_COMPONENT(CrowAI) {
    b.Field("separationDistance", &CrowAI::separationDistance);
    b.Field("animRandom", &CrowAI::animRandom);
    b.Field("velocity", &CrowAI::velocity);
    b.Field("m", &CrowAI::m);
    b.Field("separationWeight", &CrowAI::separationWeight);
    b.Field("chechInterval", &CrowAI::chechInterval);
    b.Method("CalcForce", &CrowAI::CalcForce);
}

void CrowAI::OnStart() { StartRoutine(StartFlying()); }

engine::Routine CrowAI::StartFlying() {
    CallRepeating("CalcForce", 0, chechInterval);
    animatio = GetComponentInChildren<engine::LegacyAnimation>(true);
    // The force timer above is already running, so only the animation waits; the random delay
    // keeps crows that start together from flapping in step.
    co_await engine::WaitSeconds(engine::Random::Range(0.0f, animRandom));
    if (engine::LegacyAnimation* a = animatio.Get()) a->Play();
}

void CrowAI::CalcForce() {
    sumForce = engine::Vec3(0, 0, 0);
    separationFirce = engine::Vec3(0, 0, 0);
    seaprationNeighbors.clear();
    const engine::Vec3 pos = transform().position();
    engine::Physics::OverlapSphere(pos, separationDistance, found_);
    for (engine::Collider* c : found_) {
        if (!c) continue;
        engine::Transform& t = c->transform();
        // The crow's own body parts are not neighbours.
        if (&t == &transform() || t.IsChildOf(transform())) continue;
        seaprationNeighbors.emplace_back(&c->gameObject());
    }
    for (const engine::Ref<engine::SceneObject>& n : seaprationNeighbors) {
        const engine::SceneObject* o = n.Get();
        if (!o) continue;
        const engine::Vec3 v = pos - o->transform().position();
        const float d = glm::length(v);
        // Standing on the same spot gives no direction to flee in.
        if (d < 1e-4f) continue;
        // v / d is the direction away, and the second division makes the push 1 / d strong: a
        // neighbour 0.5 away pushes with 2, one 2 away with 0.5.
        separationFirce += (v / d) / d;
    }
    if (!found_.empty()) {
        separationFirce *= separationWeight;
        sumForce += separationFirce;
    }
}

void CrowAI::OnFrame() {
    const float dt = engine::Time::deltaTime;
    // A zero m would divide by zero; the crow then flies on at its present velocity.
    if (m != 0) velocity += (sumForce / m) * dt;
    transform().Translate(velocity * dt);
}

}  // namespace game
