#pragma once
#include "engine/core/Component.h"

namespace game {

/// The bite range of a beast: true while the character's body is inside.
class BeastAtkArea final : public engine::Component {
    ENGINE_COMPONENT(BeastAtkArea, engine::Component)
public:
    bool isAttack = false;

    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
