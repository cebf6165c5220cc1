/*
 * Looks up the PlayerControl through its parents once at start and keeps the reference.
 */
#include "game/player/Axe.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/player/PlayerControl.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Axe) {}

void Axe::OnStart() { control = GetComponentInParent<PlayerControl>(); }

}  // namespace game
