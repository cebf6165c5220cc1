/*
 * Drives an enemy from its first step to its death: each frame it walks, waits or attacks,
 * depending on the distance to its current target. An attack only requests a clip; the clip's
 * events later call HarmTarget or ShootHarmToTarget, which check the situation again. A hit
 * suspends these decisions until the stun flag is cleared, and death ends them for good. Nothing
 * happens before SetCurrentTarget has supplied a target.
 */
#include "game/enemies/EnermyBase.h"

#include <algorithm>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Scratch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/PathAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/data/AudioManager.h"
#include "game/enemies/EnermyAnimationEvent.h"
#include "game/enemies/EnermyRules.h"
#include "game/enemies/EnermySpawner.h"
#include "game/towers/LaunchStone.h"
#include "game/flow/G.h"
#include "game/hud/BloodValueShow.h"
#include "game/hud/NumberText.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/towers/Tower.h"
#include "game/resources/DropItemBase.h"

namespace game {

ENGINE_REGISTER_COMPONENT(EnermyBase) {
    b.Field("hitFx", &EnermyBase::hitFx);
    b.Field("m_iHP", &EnermyBase::m_iHP);
    b.Field("m_iDEF", &EnermyBase::m_iDEF);
    b.Field("m_iATK", &EnermyBase::m_iATK);
    b.Field("m_fAtkPauseTime", &EnermyBase::m_fAtkPauseTime);
    b.Field("m_fMoveSpeed", &EnermyBase::m_fMoveSpeed);
    b.Field("m_fStartAtkRadius", &EnermyBase::m_fStartAtkRadius);
    b.Field("m_fEffectiveRadius", &EnermyBase::m_fEffectiveRadius);
    b.Field("shootPonit", &EnermyBase::shootPonit);
    b.Field("m_animator", &EnermyBase::m_animator);
    b.Field("animationEvent", &EnermyBase::animationEvent);
    b.Field("bloodValue", &EnermyBase::bloodValue);
    b.Field("enermyType", &EnermyBase::enermyType);
    b.Field("arrowPos", &EnermyBase::arrowPos);
    // HideHitFx and Hide are also requested by name through CallLater, so those strings must
    // change together with the methods.
    b.Method("HideHitFx", &EnermyBase::HideHitFx);
    b.Method("Hide", &EnermyBase::Hide);
    b.Method("StopHit", &EnermyBase::StopHit);
}
ENGINE_REGISTER_COMPONENT(EnermyMelee) {}
ENGINE_REGISTER_COMPONENT(EnermyRange) {}

namespace {

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* obj = o.Get()) obj->SetActive(shown);
}

/// Sends one request; an older one still waiting is dropped, or it would fire after the newer.
void Request(engine::Animator* a, const char* trigger) {
    if (!a) return;
    // "Die" is not in this list; Death sets that trigger directly.
    for (const char* t : {"Idle", "Run", "Atk", "Hit"}) a->ResetTrigger(t);
    a->SetTrigger(trigger);
}

}  // namespace

// The spawner is looked up among the parents at creation. Without one, the death is not reported.
void EnermyBase::OnCreate() {
    enermyAI = GetComponent<engine::DestinationSetter>();
    aiPath = GetComponent<engine::PathAgent>();
    parent = GetComponentInParent<EnermySpawner>();
    rb = GetComponent<engine::Rigidbody>();
}

void EnermyBase::OnStart() {
    // Fights change these copies; m_iHP stays untouched as the full value for the health bar.
    currentHP = m_iHP;
    currentDEF = m_iDEF;
    currentATK = m_iATK;
    // The pause starts out full, so the first attack comes as soon as the target is in range: with
    // a pause of 1, the timer reads 1 plus one frame, which is more than 1.
    pauseTimer = m_fAtkPauseTime;
    SetShown(hitFx, false);
    // The check on m_iHP prevents a division by zero, and the casts prevent integer division,
    // which would turn 7 of 10 into 0.
    if (BloodValueShow* bar = bloodValue.Get(); bar && m_iHP > 0)
        bar->UpdateBlood(static_cast<float>(currentHP) / static_cast<float>(m_iHP));
    StartMove();
}

void EnermyBase::OnFrame() {
    if (isDie || !currentTarget || isHitStatus) return;
    // A fallen tower is dropped before deciding, so no blow is aimed at it.
    ChangeTarget();
    if (TargetGone()) {
        StopMove();
        return;
    }
    const bool inRange = InAttackRange();
    EnermyAnimationEvent* ev = animationEvent.Get();
    if (inRange && ev && ev->IsCanAtk) {
        // Time counts only in range and with IsCanAtk set, so the length of the attack clip is not
        // part of the pause. While the clip plays and the target stays in range, neither branch
        // runs.
        pauseTimer += engine::Time::deltaTime;
        if (pauseTimer > m_fAtkPauseTime) {
            pauseTimer = 0;
            AttackTarget();
        } else {
            IdleAnimation();
        }
    } else if (!inRange) {
        // Leaving the range refills the pause, so the enemy strikes without waiting once it has
        // caught up.
        pauseTimer = m_fAtkPauseTime;
        StartMove();
    }
}

bool EnermyBase::InAttackRange() const {
    const engine::Transform* t = currentTarget.Get();
    return t && G::PointXZDistance(transform().position(), t->position()) < m_fStartAtkRadius + offsetRadius;
}

bool EnermyBase::InEffectiveRange() const {
    const engine::Transform* t = currentTarget.Get();
    // With the default radii, a target 1.1 away is too far to start an attack (1) but still within
    // reach of the blow (1.2).
    return t && G::PointXZDistance(transform().position(), t->position()) < m_fEffectiveRadius + offsetRadius;
}

bool EnermyBase::TargetGone() const {
    if (!currentTarget) return true;
    if (targetType == TargetType::Player) {
        const PlayerControl* p = currentTarget->gameObject().GetComponent<PlayerControl>();
        return p && p->isDie;
    }
    const Tower* tower = bufferTowerTarget.Get();
    // A tower that was switched off counts as gone too, even if it is not marked destroyed.
    return !tower || tower->isDestory || !currentTarget->gameObject().activeInHierarchy();
}

void EnermyBase::StartMove() {
    // Movement is controlled by speed alone; the destination stays set, so stopping and starting
    // need no new target.
    if (engine::PathAgent* a = aiPath.Get()) a->maxSpeed = m_fMoveSpeed;
    RunAnimation();
}

void EnermyBase::StopMove() {
    if (engine::PathAgent* a = aiPath.Get()) a->maxSpeed = 0;
    IdleAnimation();
}

void EnermyBase::AttackTarget() {
    engine::Log::Debug("AttackTarget");
    // Stopping also sets the status to Idle. Without that, AttackAnimation would ignore a second
    // attack in a row, since it returns when the status is already Attack.
    StopMove();
    if (engine::Transform* t = currentTarget.Get()) {
        engine::Vec3 p = t->position();
        // The point is brought to the enemy's own height, so it turns without tilting. The
        // distance test below skips a target on the same spot, which gives no direction to face.
        p.y = transform().position().y;
        if (G::PointXZDistance(p, transform().position()) > 1e-4f) transform().LookAt(p);
    }
    if (EnermyAnimationEvent* ev = animationEvent.Get()) ev->IsCanAtk = false;
    AttackAnimation();
}

void EnermyBase::HarmTarget() {
    // The blow falls some time after the attack was decided, so death, reach and target are tested
    // again. The range test also fails for an empty target, which makes `t` usable below.
    if (isDie || !InEffectiveRange() || TargetGone()) return;
    engine::Transform* t = currentTarget.Get();
    if (targetType == TargetType::Tower) {
        if (Tower* tower = bufferTowerTarget.Get()) tower->Harm(currentATK);
    } else if (PlayerControl* p = t->gameObject().GetComponent<PlayerControl>()) {
        p->Harm(currentATK);
    }
}

void EnermyBase::ShootHarmToTarget() {
    if (isDie || TargetGone()) return;
    engine::Transform* from = shootPonit.Get();
    // Without a throwing point the stone starts at the enemy's own position.
    if (!from) from = &transform();
    engine::SceneObject* stone =
        ObjectPoolManager::instance().GetGameObject(G::THROWSTONEPOOL, engine::Vec3(0), engine::Vec3(0), 0);
    if (!stone) return;
    stone->transform().SetPosition(from->position());
    engine::Vec3 aim = currentTarget->position();
    // Towers are aimed at 2 above the target's position: a target at height 0 is aimed at height
    // 2.
    if (targetType == TargetType::Tower) aim += engine::Vec3(0, 2, 0);
    if (LaunchStone* ls = stone->GetComponent<LaunchStone>()) ls->Fire(aim, &transform());
}

void EnermyBase::SetCurrentTarget(engine::Transform* target, TargetType type) {
    engine::Log::Debug("SetCurrentTarget");
    currentTarget = target;
    // A caller that wants a margin for a wide target must set it after this call, since it is
    // cleared here.
    offsetRadius = 0;
    if (engine::DestinationSetter* d = enermyAI.Get()) d->target = target;
    targetType = type;
    if (!target) return;
    // The two buffers are separate: taking a tower as target keeps the known character, and
    // ChangeTarget falls back on it when the tower is gone.
    if (type == TargetType::Tower)
        bufferTowerTarget = target->gameObject().GetComponentInParent<Tower>();
    else if (PlayerControl* p = target->gameObject().GetComponent<PlayerControl>())
        bufferPlayerTarget = p;
}

// Makes the character known as a fallback and for rage credit, without turning the enemy on it.
void EnermyBase::SetPlayerMessage(PlayerControl* player) { bufferPlayerTarget = player; }

void EnermyBase::ChangeTarget() {
    // Only a lost tower is replaced. After a dead character, or with no character known, the
    // target stays and OnFrame stops the enemy.
    if (targetType != TargetType::Tower || !TargetGone()) return;
    if (PlayerControl* p = bufferPlayerTarget.Get()) SetCurrentTarget(&p->transform(), TargetType::Player);
}

void EnermyBase::Harm(int atk, engine::Transform* who, TargetType type) {
    if (isDie) return;
    // An attack of 5 against a defence of 2 costs 3; an attack of 1 against 4 still costs 1.
    const int damage = EnermyRules::HarmDamage(atk, currentDEF);
    currentHP -= damage;
    if (AudioManager* a = AudioManager::instance.Get()) a->Hit();
    ShowNumber("-" + std::to_string(damage), engine::Color(1, 0, 0, 1));
    // Health may fall below zero, as when 2 left minus 5 gives -3; the bar is given 0 then.
    if (BloodValueShow* bar = bloodValue.Get(); bar && m_iHP > 0)
        bar->UpdateBlood(static_cast<float>(std::max(currentHP, 0)) / static_cast<float>(m_iHP));
    SetShown(hitFx, true);
    // The hit clip can cut off an attack before its AttackEnd, which would otherwise leave the
    // flag cleared.
    if (EnermyAnimationEvent* ev = animationEvent.Get()) ev->IsCanAtk = true;
    HitAnimation();
    StartHit();
    CallLater("HideHitFx", 0.4f);
    // A hit without an attacker leaves the target as it is.
    if (who && who != currentTarget.Get()) {
        engine::Log::Debug("Reset Target");
        SetCurrentTarget(who, type);
    }
    if (type == TargetType::Tower) {
        // The rage icon starts at the tower's barrel when the tower is on screen, else it is credited at once.
        const Tower* tower = who ? who->gameObject().GetComponentInParent<Tower>() : nullptr;
        engine::Transform* start = tower && IsInView(who->position()) ? tower->gunBarrel.Get() : nullptr;
        if (PlayerControl* p = bufferPlayerTarget.Get()) p->AddRage(1, start);
    }
    // Death comes last, after the turn to the attacker, so the drop lands on the side away from
    // whoever struck the final blow.
    if (currentHP <= 0) Death();
}

void EnermyBase::StartHit() {
    isHitStatus = true;
    if (engine::PathAgent* a = aiPath.Get()) a->maxSpeed = 0;
    if (EnermyAnimationEvent* ev = animationEvent.Get()) ev->IsCanAtk = true;
}

void EnermyBase::StopHit() { isHitStatus = false; }

void EnermyBase::HideHitFx() { SetShown(hitFx, false); }

bool EnermyBase::IsInView(engine::Vec3 pos) {
    engine::Camera* cam = engine::Camera::main();
    // Without a main camera nothing counts as visible, and the rage is credited at once.
    if (!cam) return false;
    const engine::Vec3 s = cam->WorldToScreenPoint(pos);
    return s.x > 0 && s.x < static_cast<float>(cam->pixelWidth()) && s.y > 0 &&
           s.y < static_cast<float>(cam->pixelHeight());
}

void EnermyBase::ShowNumber(const std::string& v, engine::Color colour) {
    engine::SceneObject* obj = ObjectPoolManager::instance().GetGameObject(G::NUMBER_POOL_NAME, transform().position(),
                                                                            engine::Vec3(0), 0);
    NumberText* number = obj ? obj->GetComponent<NumberText>() : nullptr;
    // The number is only display: if the pool yields none, the damage still stands.
    if (!number) return;
    number->SetText(v);
    number->SetColor(colour);
    number->Fly();
}

// The pickup takes up to two draws. If they are uniform from 0 to 1, about 50% of kills leave a
// coin, 20% (half of the rest times 0.4) an item from HEATHPOOL, and 30% nothing.
void EnermyBase::Death() {
    if (isDie) return;
    // Set before anything else, so one enemy cannot report its death or drop a pickup twice.
    isDie = true;
    if (BloodValueShow* bar = bloodValue.Get()) bar->Hide();
    // Only the path finder loses its target; currentTarget stays, because CreateProp needs it for
    // the direction.
    if (engine::DestinationSetter* d = enermyAI.Get()) d->target.Reset();
    if (engine::PathAgent* a = aiPath.Get()) {
        a->maxSpeed = 0;
        a->ClearDestination();
    }
    if (engine::Rigidbody* body = rb.Get()) body->isKinematic = true;
    engine::Scratch<engine::Collider*> colliders;
    gameObject().GetComponents(*colliders);
    for (engine::Collider* c : *colliders) c->SetEnabled(false);
    if (engine::Animator* a = m_animator.Get()) a->SetTrigger("Die");
    // The drop comes before the report: a level won by this kill pulls every lying coin, this one too.
    if (engine::Random::Value() > 0.5f)
        CreateProp(G::COINPOOL);
    else if (engine::Random::Value() > 0.6f)
        CreateProp(G::HEATHPOOL);
    if (EnermySpawner* s = parent.Get()) s->EnermyDie();
    // The body stays for 2.5 seconds, then Hide sinks it for 0.8 and deactivates it.
    CallLater("Hide", 2.5f);
}

void EnermyBase::Hide() {
    engine::Ref<engine::SceneObject> self(&gameObject());
    engine::Tweens::MoveY(transform(), -1.0f, 0.8f).OnComplete([self] {
        if (engine::SceneObject* o = self.Get()) o->SetActive(false);
    });
}

void EnermyBase::CreateProp(const std::string& poolName) {
    const engine::Vec3 me = transform().position();
    // Without a target, a point one unit along x stands in, so there is still a direction to
    // measure.
    const engine::Vec3 aim = currentTarget ? currentTarget->position() : me + engine::Vec3(1, 0, 0);
    currentAngle = G::PointToAngle(me, aim);
    float b = 0;
    // For a target at 0 degrees and a jitter of 10, the heading is 190: the drop lies about 0.59
    // back along x and 0.10 back along z.
    const engine::Vec3 pos = EnermyRules::DropPosition(me, currentAngle, engine::Random::Range(-30, 30), &b);
    engine::SceneObject* prop =
        ObjectPoolManager::instance().GetGameObject(poolName, pos, engine::Vec3(0, -b, 0), 0);
    if (!prop) return;
    prop->SetActive(true);
    StartRoutine(PropAnimation(engine::Ref<engine::SceneObject>(prop)));
}

// The reference is taken by value, so the coroutine keeps its own copy across the wait.
engine::Routine EnermyBase::PropAnimation(engine::Ref<engine::SceneObject> prop) {
    // The wait lets Death finish its report first, so a pickup collected by winning the level is
    // already marked when it is tested below.
    co_await engine::WaitEndOfFrame();
    engine::SceneObject* o = prop.Get();
    if (!o) co_return;
    DropItemBase* item = o->GetComponent<DropItemBase>();
    // Already on its way to the character (the level was won): leave its flight alone.
    if (item && item->m_bIsPickedUp) co_return;
    engine::Transform& t = o->transform();
    const float yaw = t.eulerAngles().y;
    engine::Sequence seq = engine::Tweens::Sequence();
    // The move and the turn run together for 0.3 seconds. The item may vanish or be picked up
    // meanwhile, so the callback repeats both tests before it enables the collider.
    seq.Append(engine::Tweens::MoveY(t, 0.4f, 0.3f))
        .Join(engine::Tweens::Rotate(t, engine::Vec3(0, yaw, 0), 0.3f).OnComplete([prop] {
            engine::SceneObject* obj = prop.Get();
            if (!obj) return;
            DropItemBase* drop = obj->GetComponent<DropItemBase>();
            if (drop && drop->m_bIsPickedUp) return;
            if (engine::Collider* c = obj->GetComponent<engine::Collider>()) c->SetEnabled(true);
        }));
}

// ---- animation requests -------------------------------------------------------------------------

void EnermyBase::IdleAnimation() {
    if (status == EnermyStatus::Idle) return;
    Request(m_animator.Get(), "Idle");
    // The status records the last request, not the clip on screen; a repeated call then leaves the
    // triggers alone.
    status = EnermyStatus::Idle;
}

void EnermyBase::RunAnimation() {
    engine::Log::Debug("Run unn");
    // StartMove calls this on every frame out of range, so a run already requested must not be
    // requested again.
    if (status == EnermyStatus::Walk || isDie) return;
    // Running cuts an attack clip short before its AttackEnd: allow the next attack all the same.
    if (status == EnermyStatus::Attack)
        if (EnermyAnimationEvent* ev = animationEvent.Get()) ev->IsCanAtk = true;
    Request(m_animator.Get(), "Run");
    status = EnermyStatus::Walk;
}

void EnermyBase::AttackAnimation() {
    engine::Log::Debug("Animation_Attack");
    if (status == EnermyStatus::Attack || isDie) return;
    Request(m_animator.Get(), "Atk");
    status = EnermyStatus::Attack;
}

// There is no test for an earlier Hit, so each blow requests the clip anew. The Hit status also
// lets the next idle, run or attack request through.
void EnermyBase::HitAnimation() {
    if (isDie) return;
    Request(m_animator.Get(), "Hit");
    status = EnermyStatus::Hit;
}

}  // namespace game
