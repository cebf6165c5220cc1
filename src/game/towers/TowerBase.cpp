/*
 * Registers TowerBase with an empty body, so it exposes no fields or methods.
 */
#include "game/towers/TowerBase.h"

#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TowerBase) {}

}  // namespace game
