/*
 * Carries a single-use shell along an arc to a target spot and applies an area blast there. Fire
 * samples the path, OnFrame walks it, and either a Terrain contact or the end of the path leads to
 * Explosion, which isExplosion limits to one run. The blast handles enemies, stones and trees
 * through one overlap query, then hides the shell and starts Clear, which destroys it and its
 * effects after a delay. Unlike a pooled object, nothing here is reset for a second flight.
 */
#include "game/towers/MortarShell.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Scratch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/data/AudioManager.h"
#include "game/enemies/EnermyBase.h"
#include "game/flow/G.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"
#include "game/towers/ShellFlight.h"

namespace game {

ENGINE_REGISTER_COMPONENT(MortarShell) {
    b.Field("speed", &MortarShell::speed);
    b.Field("g", &MortarShell::g);
    b.Field("height", &MortarShell::height);
    b.Field("explosionRadius", &MortarShell::explosionRadius);
    b.Field("atkdamage", &MortarShell::atkdamage);
    b.Field("atkForce", &MortarShell::atkForce);
    b.Field("pathPointCount", &MortarShell::pathPointCount);
    b.Field("explosionFx", &MortarShell::explosionFx);
    b.Field("startShootFx", &MortarShell::startShootFx);
    b.Field("explodeClip", &MortarShell::explodeClip);
    b.Method("Explosion", &MortarShell::Explosion);
}

void MortarShell::OnEnable() {
    if (engine::SceneObject* fx = explosionFx.Get()) fx->SetActive(false);
}

void MortarShell::Fire(engine::Vec3 targetPos, engine::Transform* tower) {
    RecordTower = tower;
    if (engine::SceneObject* fx = startShootFx.Get()) {
        // The muzzle flash stays at the tower while the shell flies off.
        fx->transform().SetParent(transform().parent(), true);
        fx->transform().SetLocalEulerAngles(engine::Vec3(0, 0, 0));
        // Switching off and on gives an effect that was already active a fresh activation.
        fx->SetActive(false);
        fx->SetActive(true);
    }
    shellPath.InitPath(transform().position(), targetPos, height, -9.8f);
    ShellFlight::Sample(shellPath, pathPointCount, pathPoints);
    curIndex = 0;
    isStartFly = true;
}

void MortarShell::OnFrame() {
    if (!isStartFly || isExplosion) return;
    if (ShellFlight::Step(transform(), pathPoints, curIndex, speed, g, engine::Time::deltaTime)) {
        isStartFly = false;
        // Landed on a spot with no ground collider (a ledge, the water's edge): burst there all the same.
        Explosion();
    }
}

void MortarShell::OnTriggerEnter(engine::Collider& other) {
    engine::Log::Debug("MortarShell{}", other.gameObject().tag());
    if (other.gameObject().CompareTag("Terrain") && !isExplosion && isStartFly) Explosion();
}

void MortarShell::Explosion() {
    if (isExplosion) return;
    // Set before any damage is dealt, so a further contact or a call by name cannot repeat the
    // blast.
    isExplosion = true;
    isStartFly = false;
    const engine::Vec3 here = transform().position();
    const engine::Transform* tower = RecordTower.Get();
    engine::Scratch<engine::Collider*> hits;
    engine::Physics::OverlapSphere(here, explosionRadius, *hits);
    // An enemy, rock or tree with several colliders is hit once per blast.
    engine::Scratch<const engine::Component*> done;
    // Returns true the first time a component is seen and false for null, so callers may use the
    // pointer without another check.
    auto first = [&done](const engine::Component* c) {
        if (!c || std::find(done->begin(), done->end(), c) != done->end()) return false;
        done->push_back(c);
        return true;
    };
    for (engine::Collider* c : *hits) {
        engine::SceneObject& o = c->gameObject();
        if (o.CompareTag("Enermy")) {
            EnermyBase* e = o.GetComponentInParent<EnermyBase>();
            if (!first(e)) continue;
            e->Harm(atkdamage, RecordTower.Get(), TargetType::Tower);
            const engine::Vec3 at = e->transform().position();
            const float d = G::PointXZDistance(at, here);
            // Almost under the blast centre the direction away from it is unreliable, so the push
            // points from the tower to the enemy instead.
            engine::Vec3 dir = d < 0.1f && tower ? at - tower->position() : at - here;
            // The push stays horizontal; height differences neither lift the enemy nor press it
            // down.
            dir.y = 0;
            const float len = glm::length(dir);
            if (len < 1e-4f) continue;  // standing on the tower's own spot: no way to push
            // Force fades with ground distance: at d 0.75 and radius 1.5 the factor is 0.5, so an
            // atkForce of 300 pushes with 150.
            const float factor = std::min(1.0f - d / explosionRadius, 1.0f);
            engine::Rigidbody* rb = e->rb.Get();
            if (!rb) rb = e->GetComponent<engine::Rigidbody>();
            if (rb) rb->AddForce(dir / len * atkForce * factor);
        } else if (o.CompareTag("Stone")) {
            Stone* s = o.GetComponentInParent<Stone>();
            if (first(s)) s->ReduceHardness(static_cast<float>(atkdamage), nullptr);
        } else if (o.CompareTag("Tree")) {
            Tree* t = o.GetComponentInParent<Tree>();
            if (first(t)) t->BeCut(atkdamage, nullptr);
        }
    }
    if (engine::SceneObject* fx = explosionFx.Get()) {
        engine::Transform& ft = fx->transform();
        // Must come before the children are switched off below, or an effect still under the shell
        // would be hidden with them.
        ft.SetParent(nullptr, true);
        // The burst is drawn at world height 0.2 whatever height the shell had, keeping its x and
        // z.
        ft.SetPosition(engine::Vec3(ft.position().x, 0.2f, ft.position().z));
        ft.SetEulerAngles(engine::Vec3(0, 0, 0));
        fx->SetActive(true);
    }
    if (AudioManager* a = AudioManager::instance.Get()) a->PlaySfx(explodeClip, 0, 1);
    // The shell's own look and contacts go at once; the object waits for its effect before leaving.
    for (engine::Transform* child : transform().children()) child->gameObject().SetActive(false);
    // The object stays active for Clear, so its collider has to be turned off separately.
    if (engine::Collider* own = GetComponent<engine::Collider>()) own->SetEnabled(false);
    StartRoutine(Clear(), "Clear");
}

engine::Routine MortarShell::Clear() {
    co_await engine::WaitSeconds(2.0f);
    // Both effects were moved out from under the shell, so destroying the shell alone would leave
    // them in the scene.
    if (engine::SceneObject* fx = explosionFx.Get()) engine::Destroy(fx);
    if (engine::SceneObject* fx = startShootFx.Get()) engine::Destroy(fx);
    gameObject().SetActive(false);
    engine::Destroy(&gameObject());
}

}  // namespace game
