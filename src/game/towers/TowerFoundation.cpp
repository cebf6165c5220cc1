/*
 * Swaps the foundation's material and shows or hides the tower choice as the object named
 * PlayerBody enters and leaves its trigger. OnCreate has to save the starting material first,
 * because both leaving and disabling put it back. Disabling also turns `first` off and `second`
 * on.
 */
#include "game/towers/TowerFoundation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "game/flow/GameManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TowerFoundation) {
    b.Field("mrd", &TowerFoundation::mrd);
    b.Field("activeMaterial", &TowerFoundation::activeMaterial);
    b.Field("first", &TowerFoundation::first);
    b.Field("second", &TowerFoundation::second);
}

void TowerFoundation::OnCreate() {
    if (engine::Renderer* r = mrd.Get()) foundationStart = r->sharedMaterial();
}

void TowerFoundation::OnDisable() {
    // The character may still be standing here with the active material showing, so the starting
    // one is restored here too.
    if (engine::Renderer* r = mrd.Get()) r->SetSharedMaterial(foundationStart);
    if (engine::SceneObject* f = first.Get()) f->SetActive(false);
    if (engine::SceneObject* s = second.Get()) s->SetActive(true);
}

void TowerFoundation::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().name() != "PlayerBody") return;
    if (engine::Renderer* r = mrd.Get())
        if (activeMaterial) r->SetSharedMaterial(activeMaterial);
    if (GameManager* gm = GameManager::instance.Get()) gm->ShowTowerUI(&gameObject());
}

void TowerFoundation::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().name() != "PlayerBody") return;
    if (engine::Renderer* r = mrd.Get()) r->SetSharedMaterial(foundationStart);
    if (GameManager* gm = GameManager::instance.Get()) gm->HideTowerUI();
}

}  // namespace game
