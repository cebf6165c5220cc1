/*
 * Fills in the settings of a wood item, deriving its pool name from woodType just as Tree does for
 * its drops.
 */
#include "game/resources/Wood.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Wood) { b.Field("woodType", &Wood::woodType); }

void Wood::ApplySettings() {
    itemType = ItemType::Wood;
    poolName = G::WoodPoolName(TreeTypeName(woodType));
    m_fFlySpeed = 8;
    gameObject().SetTag("Wood");
}

}  // namespace game
