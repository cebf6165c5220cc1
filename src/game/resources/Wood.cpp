#include "game/resources/Wood.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Wood) { b.Field("woodType", &Wood::woodType); }

void Wood::ApplySettings() {
    itemType = ItemType::Wood;
    // No copy of the kind's pool name per piece (pieces are made in the middle of play): an empty name
    // means that pool, until the piece joins the back stack and names that one.
    poolName.clear();
    m_fFlySpeed = 8;
    gameObject().SetTag("Wood");
}

const std::string& Wood::HomePool() const { return poolName.empty() ? G::WoodPoolName(woodType) : poolName; }

}  // namespace game
