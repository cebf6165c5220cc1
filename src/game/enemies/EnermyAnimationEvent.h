#pragma once
#include "engine/core/Component.h"

namespace game {

class EnermyBase;

/// Receives the enemy clips' events on the animated model.
class EnermyAnimationEvent : public engine::Component {
    ENGINE_COMPONENT(EnermyAnimationEvent, engine::Component)
public:
    engine::Ref<EnermyBase> control;
    /// A new attack may start.
    bool IsCanAtk = false;

    void OnStart() override;
    void AttackStart();
    void AttackEnd();
    void AttackHarm();
    void Shoot();
    void StartHit();
    void EndHit();
    void Feeling() {}
    void Mining() {}
};

}  // namespace game
