/*
 * Passes animation clip events on to the character: hits go to PlayerControl, the skill's damage
 * to its UltimateSkill and footsteps to the AudioManager. The class itself holds only IsCanAtk,
 * which is false between SlashStart and SlashEnd. References are looked up at each event, and an
 * event whose receiver is missing does nothing.
 */
#include "game/player/PlayerAnimationEvent.h"

#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "game/player/PlayerControl.h"
#include "game/player/UltimateSkill.h"
#include "game/data/AudioManager.h"

namespace game {
namespace {

void SetAxeCollider(PlayerControl* p, bool enabled) {
    if (!p) return;
    if (engine::Collider* c = p->pickCollider.Get()) c->SetEnabled(enabled);
}

}  // namespace

ENGINE_REGISTER_COMPONENT(PlayerAnimationEvent) {
    b.Field("control", &PlayerAnimationEvent::control);
    b.Method("SlashStart", &PlayerAnimationEvent::SlashStart);
    b.Method("SlashEnd", &PlayerAnimationEvent::SlashEnd);
    b.Method("AttackStart", &PlayerAnimationEvent::AttackStart);
    b.Method("AttackEnd", &PlayerAnimationEvent::AttackEnd);
    b.Method("Feeling", &PlayerAnimationEvent::Feeling);
    b.Method("Mining", &PlayerAnimationEvent::Mining);
    b.Method("Attacking", &PlayerAnimationEvent::Attacking);
    b.Method("PlayerDie", &PlayerAnimationEvent::PlayerDie);
    b.Method("SkillHarm", &PlayerAnimationEvent::SkillHarm);
    b.Method("Step", &PlayerAnimationEvent::Step);
}

void PlayerAnimationEvent::OnStart() { IsCanAtk = true; }

void PlayerAnimationEvent::SlashStart() { IsCanAtk = false; }

void PlayerAnimationEvent::SlashEnd() {
    IsCanAtk = true;
    // Closes the hit window here too, in case the swing ended without its AttackEnd.
    // PlayerControl::SetStatus also calls this method on a status change.
    SetAxeCollider(control.Get(), false);
}

void PlayerAnimationEvent::AttackStart() { SetAxeCollider(control.Get(), true); }
void PlayerAnimationEvent::AttackEnd() { SetAxeCollider(control.Get(), false); }

void PlayerAnimationEvent::Feeling() {
    // One felling hit that finishes a tree may go on to the stone in the same event.
    if (PlayerControl* p = control.Get()) p->Felling();
    if (PlayerControl* p = control.Get()) p->Mining();
    // The attack is tried on this event as well, so one clip event can serve all three kinds of
    // target.
    if (PlayerControl* p = control.Get()) p->Attack();
}

void PlayerAnimationEvent::Mining() {
    if (PlayerControl* p = control.Get()) p->Mining();
}

void PlayerAnimationEvent::Attacking() {
    if (PlayerControl* p = control.Get()) p->Attack();
}

void PlayerAnimationEvent::PlayerDie() {
    // Marks the body only once the clip reaches this event; isDie was already set when health ran
    // out.
    if (PlayerControl* p = control.Get()) p->isCorpse = true;
}

void PlayerAnimationEvent::SkillHarm() {
    PlayerControl* p = control.Get();
    if (UltimateSkill* s = p ? p->skill.Get() : nullptr) s->SkillHarmArea();
}

void PlayerAnimationEvent::Step() {
    if (AudioManager* a = AudioManager::instance.Get()) a->Step();
}

}  // namespace game
