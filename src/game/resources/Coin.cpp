/*
 * Gives a coin its kind, pool, flight speed and tag; DropItemBase does the flight and ends it with
 * PickCoin.
 */
#include "game/resources/Coin.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Coin) {}

void Coin::ApplySettings() {
    itemType = ItemType::Coin;
    poolName = G::COINPOOL;
    m_fFlySpeed = 8;
    gameObject().SetTag("Coin");
}

}  // namespace game
