/*
 * Keeps isAttack in step with trigger contacts, matching the object name "PlayerBody" exactly;
 * BeastBase reads the flag to choose between biting and chasing.
 */
#include "game/beasts/BeastAtkArea.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BeastAtkArea) {}

void BeastAtkArea::OnTriggerEnter(engine::Collider& other) {
    if (other.gameObject().name() == "PlayerBody") isAttack = true;
}

void BeastAtkArea::OnTriggerExit(engine::Collider& other) {
    if (other.gameObject().name() == "PlayerBody") isAttack = false;
}

}  // namespace game
