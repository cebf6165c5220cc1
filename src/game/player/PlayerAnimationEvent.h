#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class PlayerControl;

/// Receives the events of the character's clips: the hit frames and the ends of swings.
class PlayerAnimationEvent final : public engine::Component {
    ENGINE_COMPONENT(PlayerAnimationEvent, engine::Component)
public:
    engine::Ref<PlayerControl> control;
    /// A new swing may begin.
    bool IsCanAtk = true;

    void OnStart() override;

    void SlashStart();
    void SlashEnd();
    void AttackStart();
    void AttackEnd();
    void Feeling();
    void Mining();
    void Attacking();
    void PlayerDie();
    void SkillHarm();
    /// A foot lands (every other stride of the walk and run clips).
    void Step();
};

}  // namespace game
