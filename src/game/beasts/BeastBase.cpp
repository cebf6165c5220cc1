/*
 * Drives a beast from patrol through noticing, chasing and biting to eating, using flags: isSense
 * during the stare, isFind during the chase, isInTrap and isOver to suspend both. FindPlayer
 * starts the sequence, OnFrame advances it, and OnAfterFrame deals with a character that has died.
 * Movement is steered through the path agent's maxSpeed and the destination setter's target.
 * Animations go through Request, which sets a trigger only when currentStatus changes, so they can
 * be requested every frame.
 */
#include "game/beasts/BeastBase.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/PathAgent.h"
#include "engine/tween/Tweens.h"
#include "game/beasts/BeastAnimationEvent.h"
#include "game/beasts/BeastAtkArea.h"
#include "game/beasts/ExclamationMark.h"
#include "game/beasts/Patrol.h"
#include "game/beasts/TrapNet.h"
#include "game/data/AudioManager.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/NumberText.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BeastBase) {
    b.Field("patrolArea", &BeastBase::patrolArea);
    b.Field("moveSpeed", &BeastBase::moveSpeed);
    b.Field("rotationSpeed", &BeastBase::rotationSpeed);
    b.Field("findDuration", &BeastBase::findDuration);
    b.Field("intrapDuration", &BeastBase::intrapDuration);
    b.Field("growlSound", &BeastBase::growlSound);
    b.Field("biteSound", &BeastBase::biteSound);
}

// An attack of 5 against a defence of 2 does 3; 1 against 2 would give -1 and is raised to 1.
int BeastBase::HarmDamage(int atk, int def) { return std::max(1, atk - def); }

void BeastBase::OnCreate() {
    exclamationMark = GetComponentInChildren<ExclamationMark>(true);
    atkArea = GetComponentInChildren<BeastAtkArea>(true);
    animator = GetComponentInChildren<engine::Animator>(true);
    animationEvent = GetComponentInChildren<BeastAnimationEvent>(true);
    aiPath = GetComponent<engine::PathAgent>();
    aI = GetComponent<engine::DestinationSetter>();
}

void BeastBase::OnStart() {
    moveSpeed = 2;
    rotationSpeed = 300;
    isFind = false;
    isSense = false;
    findTimer = 0;
    findDuration = 1;
    intrapDuration = 10;
    m_iHP = currentHP = 100;
    m_iATK = currentATK = 5;
    m_iDEF = currentDEF = 2;
    if (ExclamationMark* mark = exclamationMark.Get()) mark->Hide();
    if (engine::PathAgent* agent = aiPath.Get()) {
        agent->maxSpeed = moveSpeed;
        agent->rotationSpeed = rotationSpeed;
    }
    currentStatus = BeastStatus::Idle;
    currentPathIndex = 0;
}

// Without a GameManager the phase is not checked, so the beast still runs.
bool BeastBase::IsStopUpdate() const {
    const GameManager* gm = GameManager::instance.Get();
    return (gm && gm->gp == GamePhase::Prepare) || isOver || isInTrap;
}

void BeastBase::SetSpeed(float speed) {
    if (engine::PathAgent* agent = aiPath.Get()) agent->maxSpeed = speed;
}

void BeastBase::FaceAt(const engine::Vec3& point) {
    // Level with the beast: a character on a slope must not tip the whole body over.
    const engine::Vec3 from = transform().position();
    engine::Vec3 to(point.x, from.y, point.z);
    // A point straight above or below leaves no horizontal direction to look along, so the current
    // heading is kept.
    if (glm::length(to - from) < 1e-4f) return;
    transform().LookAt(to);
}

void BeastBase::Play(const engine::AudioClipPtr& clip, float volume) {
    if (!clip) return;
    if (AudioManager* audio = AudioManager::instance.Get()) audio->PlaySfx(clip, 0, volume);
}

void BeastBase::OnFrame() {
    if (IsStopUpdate()) return;
    PlayerControl* target = player.Get();
    if (isSense) {
        // A timer still at 0 marks the start of the stare, which is why it goes back to 0 both
        // when the stare completes and in InTrap.
        if (findTimer == 0) Animation_Idle();
        findTimer += engine::Time::deltaTime;
        if (target) FaceAt(target->transform().position());
        if (ExclamationMark* mark = exclamationMark.Get()) mark->UpdateProgress(findTimer / findDuration);
        // With findDuration 1 and frames of 0.4 s the timer reads 0.4, 0.8, then 1.2, so the stare
        // ends on the third frame, and the mark has just been given a progress above 1.
        if (findTimer > findDuration) {
            findTimer = 0;
            if (ExclamationMark* mark = exclamationMark.Get()) mark->Hide();
            isFind = true;
            isSense = false;
            SetSpeed(moveSpeed);
            if (engine::DestinationSetter* setter = aI.Get())
                setter->target = target ? &target->transform() : nullptr;
            Animation_Walk();
            engine::Log::Debug("Find player");
        }
    } else if (BeastAtkArea* area = atkArea.Get(); !area || !area->isAttack) {
        // A missing bite area counts as out of reach, so the route still advances.
        UpdatePath();
    }
    BeastAtkArea* area = atkArea.Get();
    BeastAnimationEvent* events = animationEvent.Get();
    const bool inReach = area && area->isAttack;
    if (isFind) {
        if (inReach && events) {
            // Attack clears isHarmAtk, so a frame that starts an attack applies no damage. Once
            // AttackStart has closed isCanAtk, only the Bite event can lead to HarmPlayer.
            if (events->isCanAtk) Attack();
            if (events->isHarmAtk) HarmPlayer();
        }
        // The area is read again instead of using inReach, because HarmPlayer clears isAttack when
        // its bite kills.
        if (isFind && !(area && area->isAttack)) {
            SetSpeed(moveSpeed);
            if (events) events->Init();
            Animation_Walk();
        }
    }
    // The chase branch above has already changed the status to Walk if it ran, so this catches an
    // Attack status left while isFind is false.
    if (currentStatus == BeastStatus::Attack && !(area && area->isAttack)) {
        Animation_Walk();
        if (events) events->Init();
        SetSpeed(moveSpeed);
    }
}

void BeastBase::OnAfterFrame() {
    PlayerControl* target = player.Get();
    // Once eating has begun it is final: a corpse nudged out of reach must not set the beast walking.
    if (isOver || !isFind || !target || !target->isDie) return;
    engine::Log::Debug("Eatttttttttttttt{}", target->isCorpse ? "True" : "False");
    // A dead character is first waited for at speed 0 until isCorpse is set, then approached to
    // within 1 unit and eaten.
    if (!target->isCorpse) {
        SetSpeed(0);
        Animation_Idle();
    } else if (glm::length(transform().position() - target->transform().position()) < 1) {
        Eat();
    } else {
        Animation_Walk();
        SetSpeed(moveSpeed);
    }
}

void BeastBase::UpdatePath() {
    engine::DestinationSetter* setter = aI.Get();
    engine::Transform* dest = setter ? setter->target.Get() : nullptr;
    // A null destination, as InTrap leaves behind, halts the route until a new target is assigned.
    if (pathList.empty() || !dest || isFind) return;
    if (G::PointXZDistance(transform().position(), dest->position()) < 0.2f && !IsChangeTarget) {
        IsChangeTarget = true;
        currentPathIndex += 1;
        // On a route of three points, index 2 becomes 3 and wraps to 0, making the patrol a loop.
        if (currentPathIndex >= static_cast<int>(pathList.size())) currentPathIndex = 0;
        ChangeTarget();
    }
}

bool BeastBase::FindPlayer(PlayerControl* who) {
    if (IsStopUpdate() || isFind || isSense || !who) return false;
    isSense = true;
    player = who;
    // Only the speed is cut here; the patrol target stays set until OnFrame replaces it with the
    // character at the end of the stare.
    SetSpeed(0);
    if (ExclamationMark* mark = exclamationMark.Get()) mark->Show();
    Play(growlSound, 1);
    return true;
}

void BeastBase::SetTargetList(const std::vector<engine::Ref<engine::Transform>>& list) {
    pathList = list;
    // The index carries over to the new list; if it lies beyond the end, or the list is empty, the
    // current target is left alone.
    if (currentPathIndex >= 0 && currentPathIndex < static_cast<int>(pathList.size()))
        UpdateTarget(pathList[static_cast<size_t>(currentPathIndex)].Get());
}

void BeastBase::UpdateTarget(engine::Transform* target) {
    if (engine::DestinationSetter* setter = aI.Get()) {
        setter->target = target;
        // The agent holds a destination of its own, so it is cleared along with the setter's
        // target.
        if (!target)
            if (engine::PathAgent* agent = aiPath.Get()) agent->ClearDestination();
    }
    engine::Log::Debug("Set target");
}

void BeastBase::ChangeTarget() {
    Animation_Walk();
    if (currentPathIndex >= 0 && currentPathIndex < static_cast<int>(pathList.size()))
        UpdateTarget(pathList[static_cast<size_t>(currentPathIndex)].Get());
    IsChangeTarget = false;
}

void BeastBase::Attack() {
    SetSpeed(0);
    // Drops a bite left over from the previous clip, so that damage waits for the new clip's Bite
    // event.
    if (BeastAnimationEvent* events = animationEvent.Get()) events->isHarmAtk = false;
    Animation_Attack();
    if (PlayerControl* target = player.Get()) FaceAt(target->transform().position());
}

void BeastBase::HarmPlayer() {
    PlayerControl* target = player.Get();
    if (target) {
        const engine::Vec3 from = transform().position();
        const engine::Vec3 to = target->transform().position();
        // Height is left out to keep the turn level, and a near-zero offset is skipped because it
        // gives no direction to rotate towards.
        if (glm::length(engine::Vec3(to.x - from.x, 0, to.z - from.z)) > 1e-4f)
            engine::Tweens::Rotate(transform(), engine::LookRotation(engine::Vec3(to.x - from.x, 0, to.z - from.z)), 0.3f);
        target->Harm(currentATK);
        Play(biteSound, 1);
    }
    if (BeastAnimationEvent* events = animationEvent.Get()) events->isHarmAtk = false;
    // Request ignores a status that is already current, so leaving Attack here lets the next
    // Attack set its trigger again.
    currentStatus = BeastStatus::Idle;
    // Ends the biting at once: OnFrame rereads this flag right after the call and returns to
    // walking.
    if (target && target->isDie)
        if (BeastAtkArea* area = atkArea.Get()) area->isAttack = false;
}

void BeastBase::Eat() {
    const engine::PathAgent* agent = aiPath.Get();
    // Eating starts only while the agent has speed. OnFrame restores moveSpeed once the character
    // is out of reach, whereas Attack holds it at 0.
    if (!agent || agent->maxSpeed <= 0) return;
    isOver = true;
    SetSpeed(0);
    Animation_Eat();
}

void BeastBase::InTrap(TrapNet* trap) {
    if (isInTrap) return;
    isInTrap = true;
    Animation_Die();
    UpdateTarget(nullptr);
    SetSpeed(0);
    if (Patrol* sight = patrolArea.Get()) sight->Hide();
    // The trap is held as a Ref and looked up again after the wait, since it may be gone by then.
    StartRoutine(EscapadeTrap(engine::Ref<TrapNet>(trap)), "EscapadeTrap");
    // The chase is forgotten, so after the escape the beast resumes its route and has to notice
    // the character afresh.
    isFind = false;
    isSense = false;
    // Noticing cut short by the net starts over after the escape.
    findTimer = 0;
    if (ExclamationMark* mark = exclamationMark.Get()) mark->Hide();
}

engine::Routine BeastBase::EscapadeTrap(engine::Ref<TrapNet> trap) {
    co_await engine::WaitSeconds(intrapDuration);
    isInTrap = false;
    SetSpeed(moveSpeed);
    // currentPathIndex is untouched while held, so the beast heads for the same route point as
    // before.
    ChangeTarget();
    Animation_Walk();
    if (Patrol* sight = patrolArea.Get()) sight->Show();
    if (TrapNet* t = trap.Get()) t->BeastEscape();
}

void BeastBase::Harm(int atk) {
    if (isDie) return;
    const int damage = HarmDamage(atk, currentDEF);
    // An attack of 30 against a defence of 2 takes 28, so 100 falls to 72, 44, 16 and then -12,
    // and the fourth hit kills.
    currentHP -= damage;
    ShowNumber("-" + std::to_string(damage), engine::Color(1, 0, 0, 1));
    if (currentHP <= 0) Death();
}

void BeastBase::Death() {
    isDie = true;
    // isOver makes IsStopUpdate return true, which stops OnFrame and makes FindPlayer refuse new
    // sightings.
    isOver = true;
    UpdateTarget(nullptr);
    SetSpeed(0);
    if (Patrol* sight = patrolArea.Get()) sight->Hide();
    Animation_Die();
}

void BeastBase::ShowNumber(const std::string& v, engine::Color color) {
    engine::SceneObject* obj =
        ObjectPoolManager::instance().GetGameObject(G::NUMBER_POOL_NAME, transform().position(), engine::Vec3(0, 0, 0), 0);
    NumberText* number = obj ? obj->GetComponent<NumberText>() : nullptr;
    // Damage has already been applied by Harm, so failing to get a pooled number costs only the
    // display.
    if (!number) return;
    number->SetText(v);
    number->SetColor(color);
    number->FlyAnimation();
}

void BeastBase::Request(BeastStatus status, const char* trigger) {
    if (currentStatus != status)
        if (engine::Animator* a = animator.Get()) {
            // Only the latest request may wait: a Walk left pending from earlier in the frame would
            // cut the bite short after AttackStart and leave the beast unable to attack again.
            for (const char* other : {"Idle", "Walk", "Attack", "Eat", "Die"})
                if (other != trigger) a->ResetTrigger(other);
            a->SetTrigger(trigger);
        }
    // Recorded even when there is no animator, because OnFrame bases decisions on currentStatus.
    currentStatus = status;
}

void BeastBase::Animation_Idle() { Request(BeastStatus::Idle, "Idle"); }
void BeastBase::Animation_Walk() { Request(BeastStatus::Walk, "Walk"); }
void BeastBase::Animation_Attack() { Request(BeastStatus::Attack, "Attack"); }
void BeastBase::Animation_Eat() { Request(BeastStatus::Eat, "Eat"); }
void BeastBase::Animation_Die() { Request(BeastStatus::Die, "Die"); }

}  // namespace game
