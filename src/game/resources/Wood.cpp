#include "game/resources/Wood.h"

#include "engine/core/SceneObject.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Wood) { b.Field("woodType", &Wood::woodType); }

void Wood::ApplySettings() {
    itemType = ItemType::Wood;
    poolName = std::string("WoodPool_") + TreeTypeName(woodType) + "Wood";
    m_fFlySpeed = 8;
    gameObject().SetTag("Wood");
}

}  // namespace game
