/*
 * Gives a stone its kind, pool, flight speed and "Gravel" tag; DropItemBase does the flight and
 * ends a pickup with AddStone.
 */
#include "game/resources/DropStone.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DropStone) {}

void DropStone::ApplySettings() {
    itemType = ItemType::Stone;
    poolName = G::STONEPOOL;
    m_fFlySpeed = 16;
    gameObject().SetTag("Gravel");
}

}  // namespace game
