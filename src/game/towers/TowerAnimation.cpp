/*
 * Finds the tower above this object once, at creation, and passes the clip's named Shoot call on
 * to its ShootShell.
 */
#include "game/towers/TowerAnimation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/towers/Tower.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TowerAnimation) { b.Method("Shoot", &TowerAnimation::Shoot); }

void TowerAnimation::OnCreate() { currenttower = GetComponentInParent<Tower>(); }

void TowerAnimation::Shoot() {
    if (Tower* t = currenttower.Get()) t->ShootShell();
}

}  // namespace game
