// A tower's release of arrows and shells.
#include "engine/core/SceneObject.h"
#include "engine/io/SceneLoader.h"
#include "game/data/AudioManager.h"
#include "game/towers/Arrow.h"
#include "game/towers/MortarShell.h"
#include "game/towers/Tower.h"

namespace game {

void Tower::ShootShell() {
    if (isDestory || !isBuilding) return;
    if (Tag == 1)
        AccurateAndRapidShooting(currentTargetEnermy.Get());
    else
        MortarFire();
}

void Tower::AccurateAndRapidShooting(engine::Transform* target) {
    // An arrow without a target would hang in the air for good.
    if (!target) return;
    // Under the root rather than the barrel, so the barrel's turn does not swing arrows in flight.
    engine::SceneObject* o = Arrow::Take(transform());
    if (!o) return;
    const engine::Transform* from = shootPoint.Get();
    o->transform().SetPosition(from ? from->position() : transform().position());
    if (AudioManager* a = AudioManager::instance.Get()) a->PlaySfx(shootClip, 0, 0.8f);
    if (Arrow* arrow = o->GetComponent<Arrow>()) arrow->Shoot(ATK, &transform(), target);
}

void Tower::MortarFire() {
    engine::SceneObject* o = engine::Instantiate("items/MortarShell", &transform());
    if (!o) return;
    const engine::Transform* from = shootPoint.Get();
    o->transform().SetPosition(from ? from->position() : transform().position());
    if (AudioManager* a = AudioManager::instance.Get()) a->PlaySfx(shootClip, 0, 1);
    if (MortarShell* shell = o->GetComponent<MortarShell>()) shell->Fire(targerPos, &transform());
}

}  // namespace game
