#include "game/resources/DropStone.h"

#include "engine/core/SceneObject.h"

namespace game {

ENGINE_REGISTER_COMPONENT(DropStone) {}

void DropStone::ApplySettings() {
    itemType = ItemType::Stone;
    poolName = "StonePool";
    m_fFlySpeed = 16;
    gameObject().SetTag("Gravel");
}

}  // namespace game
