/*
 * Passes events from the animation clips on to the enemy in `control` and keeps the flag that
 * gates its next attack. The enemy clears that flag when it begins an attack and AttackEnd sets it
 * again; a hit or a run that cuts the clip short sets it from the enemy's side.
 */
#include "game/enemies/EnermyAnimationEvent.h"

#include "engine/core/TypeRegistry.h"
#include "game/enemies/EnermyBase.h"

namespace game {

ENGINE_REGISTER_COMPONENT(EnermyAnimationEvent) {
    b.Field("control", &EnermyAnimationEvent::control);
    b.Method("AttackStart", &EnermyAnimationEvent::AttackStart);
    b.Method("AttackEnd", &EnermyAnimationEvent::AttackEnd);
    b.Method("AttackHarm", &EnermyAnimationEvent::AttackHarm);
    b.Method("Shoot", &EnermyAnimationEvent::Shoot);
    b.Method("StartHit", &EnermyAnimationEvent::StartHit);
    b.Method("EndHit", &EnermyAnimationEvent::EndHit);
    b.Method("Feeling", &EnermyAnimationEvent::Feeling);
    b.Method("Mining", &EnermyAnimationEvent::Mining);
}

void EnermyAnimationEvent::OnStart() { IsCanAtk = true; }
void EnermyAnimationEvent::AttackStart() { IsCanAtk = false; }
void EnermyAnimationEvent::AttackEnd() { IsCanAtk = true; }

void EnermyAnimationEvent::AttackHarm() {
    if (EnermyBase* e = control.Get()) e->HarmTarget();
}

void EnermyAnimationEvent::Shoot() {
    if (EnermyBase* e = control.Get()) e->ShootHarmToTarget();
}

void EnermyAnimationEvent::StartHit() {
    if (EnermyBase* e = control.Get()) e->StartHit();
}

void EnermyAnimationEvent::EndHit() {
    // Only the stun ends here; speed stays zero until the enemy's frame update starts it moving.
    if (EnermyBase* e = control.Get()) e->isHitStatus = false;
}

}  // namespace game
