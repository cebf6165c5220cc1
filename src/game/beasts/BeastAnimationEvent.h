#pragma once
#include "engine/core/Component.h"

namespace game {

/// Receives the attack clip's events on the animator's object: when a new attack may start and when
/// the bite of the running one has landed.
class BeastAnimationEvent final : public engine::Component {
    ENGINE_COMPONENT(BeastAnimationEvent, engine::Component)
public:
    bool isCanAtk = true;
    bool isHarmAtk = false;

    void OnStart() override;
    void Init();
    void AttackStart();
    void Bite();
    void AttackEnd();
};

}  // namespace game
