/*
 * Turns the attack clip's events into two flags that BeastBase reads while chasing: isCanAtk says
 * a new attack may start, isHarmAtk that a bite has landed and its damage is still to be applied.
 */
#include "game/beasts/BeastAnimationEvent.h"

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BeastAnimationEvent) {
    b.Method("AttackStart", &BeastAnimationEvent::AttackStart);
    b.Method("Bite", &BeastAnimationEvent::Bite);
    b.Method("AttackEnd", &BeastAnimationEvent::AttackEnd);
}

void BeastAnimationEvent::OnStart() { Init(); }

void BeastAnimationEvent::Init() {
    isCanAtk = true;
    isHarmAtk = false;
    engine::Log::Debug("init BeastAnimationEvent");
}

// Until AttackEnd or Init reopens isCanAtk, BeastBase starts no further attack.
void BeastAnimationEvent::AttackStart() {
    isCanAtk = false;
    isHarmAtk = false;
    engine::Log::Debug("AttackStart");
}

void BeastAnimationEvent::Bite() {
    isHarmAtk = true;
    engine::Log::Debug("bite");
}

void BeastAnimationEvent::AttackEnd() {
    isCanAtk = true;
    isHarmAtk = false;
    engine::Log::Debug("AttackEnd");
}

}  // namespace game
