/*
 * Gives a health pack its kind, pool, flight speed and tag; a completed pickup ends in PickHeath.
 */
#include "game/resources/Heath.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Heath) {}

void Heath::ApplySettings() {
    itemType = ItemType::Heath;
    poolName = G::HEATHPOOL;
    m_fFlySpeed = 16;
    gameObject().SetTag("Heath");
}

}  // namespace game
