/*
 * Swaps the renderer's shared material to changeMaterial when a collider on an object named
 * PlayerBody enters the trigger, and back to the material remembered at start when it leaves.
 */
#include "game/resources/ItemMaterialChange.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ItemMaterialChange) {
    b.Field("changeMaterial", &ItemMaterialChange::changeMaterial);
    b.Field("mrd", &ItemMaterialChange::mrd);
}

void ItemMaterialChange::OnStart() {
    if (!mrd) mrd = GetComponent<engine::Renderer>();
    // The exit handler puts back exactly this material, overwriting one set from elsewhere in the
    // meantime.
    if (engine::Renderer* r = mrd.Get()) startMaterial = r->sharedMaterial();
}

void ItemMaterialChange::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().name() != "PlayerBody") return;
    if (engine::Renderer* r = mrd.Get()) r->SetSharedMaterial(changeMaterial);
}

void ItemMaterialChange::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().name() != "PlayerBody") return;
    if (engine::Renderer* r = mrd.Get()) r->SetSharedMaterial(startMaterial);
}

}  // namespace game
