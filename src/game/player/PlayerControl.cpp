/*
 * Runs the character: movement from the rocker input, animation status, health, death and the end
 * of a level. Physics steps drive StartAction, which moves and turns or stands idle, while the
 * late frame hook lets the camera follow during play. OnStart resets the state and GameStart then
 * shows the bars and records the camera offset. Setting isOver stops movement and following, after
 * which Death or RowingEscape schedules ShowReuslt; isDie decides whether the result is a win.
 */
#include "game/player/PlayerControl.h"

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/AttackRageProgress.h"
#include "game/hud/NumberText.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ShowValue.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerRules.h"
#include "game/player/UltimateSkill.h"
#include "game/pools/ObjectPool.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/resources/Tree.h"

namespace game {
namespace {

GameManager* Manager() { return GameManager::instance.Get(); }

void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* s = o.Get()) s->SetActive(shown);
}

}  // namespace

ENGINE_REGISTER_COMPONENT(PlayerControl) {
    b.Field("collectWood", &PlayerControl::collectWood);
    b.Field("m_animator", &PlayerControl::m_animator);
    b.Field("animationEvent", &PlayerControl::animationEvent);
    b.Field("flyRageUIfx", &PlayerControl::flyRageUIfx);
    b.Field("flyRageUI", &PlayerControl::flyRageUI);
    b.Field("novaFx", &PlayerControl::novaFx);
    b.Field("pickCoinFx", &PlayerControl::pickCoinFx);
    b.Field("pickHeathFx", &PlayerControl::pickHeathFx);
    b.Field("hitFx", &PlayerControl::hitFx);
    b.Field("bloodFx", &PlayerControl::bloodFx);
    b.Field("bodywood", &PlayerControl::bodywood);
    b.Field("bodystone", &PlayerControl::bodystone);
    b.Field("woodFlyPos", &PlayerControl::woodFlyPos);
    b.Field("modle", &PlayerControl::modle);
    b.Field("numbers", &PlayerControl::numbers);
    b.Field("showValue", &PlayerControl::showValue);
    b.Field("skill", &PlayerControl::skill);
    b.Field("pickCollider", &PlayerControl::pickCollider);
    // ShowReuslt and HideHitFx are also passed to CallLater as strings, so a rename has to change
    // both places.
    b.Method("ShowReuslt", &PlayerControl::ShowReuslt);
    b.Method("HideHitFx", &PlayerControl::HideHitFx);
    b.Method("GameStart", &PlayerControl::GameStart);
    b.Method("Over", &PlayerControl::Over);
    b.Method("InitValue", &PlayerControl::InitValue);
}

// ---- start-up ----------------------------------------------------------------------------------

void PlayerControl::OnStart() {
    m_fGameSpeed = 1;
    m_fMoveSpeed = 5;
    m_fRotateSpeed = 2;
    m_iHP = 250;
    currentMaxHP = currentHP = 250;
    m_iATK = currentATK = 5;
    m_iDEF = currentDEF = 1;
    m_iMaxRage = currentMaxRage = 50;
    currentRage = 0;
    rageTimer = 0;
    rageDuration = 0.08f;
    treeRageValue = 0;
    stoneRageValue = 0;
    enermyRageValue = 3;
    woodCollect = stoneCollect = 3;
    woodHeight = stoneHeight = 6;
    pickDuration = 0.1f;
    status = PlayerStatus::Idle;
    woodList.clear();
    stoneList.clear();
    itemsCollect.clear();
    rb = GetComponent<engine::Rigidbody>();
    // Carried stones are copies of this template: read it now rather than at the first pickup.
    if (!bodystone.empty())
        if (const auto stone = engine::Resources::LoadJson(bodystone); !stone)
            engine::AssetErrors::Fatal("template \"" + bodystone + "\" failed to load: " + stone.error().Text());

    canvas = engine::MainLoop::Current().Find("Canvas");

    // The pick collider stays off until a clip's AttackStart event turns it on.
    if (engine::Collider* c = pickCollider.Get()) c->SetEnabled(false);
    SetShown(pickCoinFx, false);
    SetShown(pickHeathFx, false);
    SetShown(hitFx, false);
    SetShown(bloodFx, false);

    if (engine::Camera* cam = engine::Camera::main())
        cam->transform().SetPosition(transform().position() + engine::Vec3(0, 2.9f, -3.15f));

    UpdateWoodCount();
    UpdateStoneCount();
    if (ShowValue* bar = showValue.Get()) bar->Hide();

    StartRoutine(ClearBuffer(0.2f), "ClearBuffer");

    auto& pools = ObjectPoolManager::instance();
    if (ObjectPool* p = pools.CreateObjectPool<ObjectPool>(G::RAGEUIPOOL)) p->SetPrefab(flyRageUI);
    if (ObjectPool* p = pools.CreateObjectPool<ObjectPool>(G::RAGEUIFXPOOL)) p->SetPrefab(flyRageUIfx);
}

void PlayerControl::InitValue(int) {
    maxWood = 999;
    maxStone = 999;
}

void PlayerControl::GameStart() {
    if (PlayUI* hud = Manager() ? Manager()->playUI.Get() : nullptr) attackRage = hud->attackRage;
    // Shown before UpdateBlood, which animates the fill only while the bar is active and otherwise
    // sets it at once.
    if (ShowValue* bar = showValue.Get()) bar->Show();
    if (AttackRageProgress* bar = attackRage.Get()) bar->Show();
    if (ShowValue* bar = showValue.Get())
        bar->UpdateBlood(static_cast<float>(currentHP) / static_cast<float>(currentMaxHP), currentHP);
    ShowRageOnBar();
    RecordCameraOffset();
}

void PlayerControl::RecordCameraOffset() {
    if (engine::Camera* cam = engine::Camera::main()) CameraOffset = transform().position() - cam->transform().position();
}

engine::Vec2 PlayerControl::GetPositionXZ() const {
    const engine::Vec3 p = transform().position();
    return {p.x, p.z};
}

// ---- hooks -------------------------------------------------------------------------------------

void PlayerControl::OnPhysicsStep() {
    if (!isOver) StartAction();
}

void PlayerControl::OnFrame() {
    // Both steps run even after isOver is set, unlike movement and the camera.
    PickWindowStep(engine::Time::deltaTime);
    RageDrainStep(engine::Time::deltaTime);
}

void PlayerControl::OnAfterFrame() {
    GameManager* gm = Manager();
    if (!isOver && gm && gm->gp == GamePhase::Play) CameraFollow();
}

// ---- movement ----------------------------------------------------------------------------------

void PlayerControl::StartAction() {
    engine::Log::Debug("StartAction");
    GameManager* gm = Manager();
    // Without a manager the strength is 0, so the character takes the idle branch.
    const float strength = gm ? gm->m_fRockerValue : 0.0f;
    if (strength > 0) {
        // AtkArea reads this flag: trees and stones are offered as targets only while it is true.
        isStopMoveAtk = false;
        Move();
        const engine::Vec2 dir = gm->m_vRockerDirection;
        if (dir.x != 0 || dir.y != 0) Turn(dir);
        return;
    }
    isStopMoveAtk = true;
    Idle();
    // Move leaves a velocity on the body, which would carry the character on after the rocker is
    // released.
    if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vec3(0, 0, 0));
    // Standing still next to a chosen tree turns the character to face it.
    if (Tree* tree = currentTree.Get()) engine::Tweens::LookAt(transform(), FlatPoint(tree->GetPosition()), 0.1f);
}

void PlayerControl::Move(float) {
    Run();
    // A whole frame's worth per physics step, as the character always moved.
    engine::Transform& t = transform();
    const engine::Vec3 step = PlayerRules::MoveStep(t.forward(), m_fMoveSpeed, engine::Time::unscaledDeltaTime);
    engine::Rigidbody* body = rb.Get();
    // A missing, kinematic or disabled body cannot be driven by velocity here, so the step goes
    // straight onto the transform.
    if (!body || body->isKinematic || !body->enabled()) {
        t.SetPosition(t.position() + step);
        return;
    }
    // Through the body, so the step meets the walls: a step put on the transform lands inside a wall
    // and is left to the contact solver, which pushes out through the far side once the centre is past
    // the middle of the wall.
    body->SetVelocity(step / engine::Time::fixedDeltaTime);
}

void PlayerControl::Turn(engine::Vec2 dir) {
    // A zero direction has to be refused, since normalising it below would give NaN.
    if (isOver || (dir.x == 0 && dir.y == 0)) return;
    // The rocker's y becomes world z, so (0, 1) faces along +z and (1, 0) along +x.
    const engine::Vec3 world = glm::normalize(engine::Vec3(dir.x, 0, dir.y));
    engine::Tweens::LocalRotate(transform(), engine::EulerFromQuat(engine::LookRotation(world)), 0.3f);
}

void PlayerControl::SetStatus(PlayerStatus next) {
    // A refused change is not remembered. While the skill is released or after death the old
    // status stays, and because StartAction asks again on each physics step, the change goes
    // through once isReleaseRage is cleared.
    if (status == next || isReleaseRage || isDie) return;
    if (engine::Animator* a = m_animator.Get()) {
        a->SetBool("Idle", next == PlayerStatus::Idle);
        a->SetBool("Walk", next == PlayerStatus::Walk);
        a->SetBool("Run", next == PlayerStatus::Run);
    }
    status = next;
    // A status change can cut a swing short before its own end event, so the swing is closed here:
    // a new one may begin and the pick collider goes off.
    if (PlayerAnimationEvent* e = animationEvent.Get()) e->SlashEnd();
}

void PlayerControl::Idle() { SetStatus(PlayerStatus::Idle); }
void PlayerControl::Walk() { SetStatus(PlayerStatus::Walk); }
void PlayerControl::Run() { SetStatus(PlayerStatus::Run); }

void PlayerControl::CameraFollow() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Transform& ct = cam->transform();
    const engine::Vec3 p = transform().position() - CameraOffset;
    // Only x and z follow. The camera keeps its own height, so the character going up or down does
    // not move it vertically.
    ct.SetPosition(engine::Vec3(p.x, ct.position().y, p.z));
}

// ---- health ------------------------------------------------------------------------------------

void PlayerControl::Harm(int atk) {
    if (isDie) return;
    const int damage = PlayerRules::HarmDamage(atk, currentDEF, isReleaseRage);
    // Health stops at 0, but the number shown is the full damage: 3 health hit for 10 leaves 0 and
    // displays -10.
    currentHP = std::max(0, currentHP - damage);
    if (ShowValue* bar = showValue.Get())
        bar->UpdateBlood(static_cast<float>(currentHP) / static_cast<float>(currentMaxHP), currentHP);
    SetShown(hitFx, true);
    CallLater("HideHitFx", 0.4f);
    ShowNumber("-" + std::to_string(damage), engine::Color(1, 0, 0, 1));
    // Comes last so that the bar, the hit effect and the number also show the fatal blow.
    if (currentHP <= 0) Death();
}

void PlayerControl::HideHitFx() { SetShown(hitFx, false); }

void PlayerControl::PickHeath() {
    SetShown(pickHeathFx, true);
    currentHP = PlayerRules::Healed(currentHP, currentMaxHP);
    if (ShowValue* bar = showValue.Get())
        bar->UpdateBlood(static_cast<float>(currentHP) / static_cast<float>(currentMaxHP), currentHP);
    // The full amount is announced even when the bar was nearly full.
    ShowNumber("+" + std::to_string(PlayerRules::HealAmount(currentMaxHP)), engine::Color(0, 1, 0, 1));
    StartRoutine(HideHeathFx(), "HideHeathFx");
}

engine::Routine PlayerControl::HideHeathFx() {
    co_await engine::WaitSeconds(0.8f);
    SetShown(pickHeathFx, false);
}

void PlayerControl::ShowNumber(const std::string& v, engine::Color colour) {
    engine::Transform* at = numbers.Get();
    // Without a marker for the numbers they start at the character itself.
    if (!at) at = &transform();
    engine::SceneObject* obj =
        ObjectPoolManager::instance().GetGameObject(G::NUMBER_POOL_NAME, at->position(), at->eulerAngles(), 0);
    NumberText* number = obj ? obj->GetComponent<NumberText>() : nullptr;
    if (!number) return;
    number->SetText(v);
    number->SetColor(colour);
    number->FlyAnimation();
}

void PlayerControl::Death() {
    SetShown(bloodFx, true);
    // isDie makes Harm return early, so Death is not started twice from there, and it blocks
    // further status changes.
    isDie = true;
    isOver = true;
    // With isOver set StartAction no longer runs, so nothing later would stop a body that was
    // still moving.
    if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vec3(0, 0, 0));
    StartRoutine(DeathDelay(), "DeathDelay");
    engine::Camera* cam = engine::Camera::main();
    if (!cam) {
        // Without a camera to move the loss is still reported after the same pause.
        CallLater("ShowReuslt", 2.8f);
        return;
    }
    engine::Transform& ct = cam->transform();
    // The goal lies 5 units back from the character along the camera's current view direction,
    // which keeps the character in the middle of the picture.
    const engine::Vec3 goal = transform().position() + ct.forward() * -5.0f;
    engine::Ref<PlayerControl> self(this);
    // The delay of 1.0, the move of 0.8 and the later call's 1.0 add up to the 2.8 seconds used
    // without a camera. The callback holds a Ref and not a bare pointer, because the character may
    // be gone when the tween completes.
    engine::Tweens::Move(ct, goal, 0.8f).SetDelay(1.0f).OnComplete([self] {
        if (PlayerControl* p = self.Get()) p->CallLater("ShowReuslt", 1.0f);
    });
}

engine::Routine PlayerControl::DeathDelay() {
    co_await engine::WaitSeconds(0.5f);
    // Dying during the skill stops its rotation routine. The flag is then cleared by hand, as the
    // stopped routine can no longer do it.
    if (isReleaseRage) {
        StopRoutine("SkillRotate");
        isReleaseRage = false;
    }
    if (UltimateSkill* s = skill.Get()) s->Hide();
    if (ShowValue* bar = showValue.Get()) bar->Hide();
    SetShown(novaFx, false);
    if (engine::Animator* a = m_animator.Get()) a->SetTrigger("Die");
}

void PlayerControl::ShowReuslt() {
    // Any ending other than death counts as a win, including the escape by boat.
    if (GameManager* gm = Manager()) gm->ShowResult(!isDie);
}

void PlayerControl::Over() {
    // Idle has to be asked for here: once isOver is set, StartAction no longer switches a running
    // character back.
    Idle();
    isOver = true;
    if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vec3(0, 0, 0));
}

void PlayerControl::RowingEscape(engine::Transform* escapeStartPos, engine::Transform* escapeEndPos) {
    isOver = true;
    if (engine::Rigidbody* body = rb.Get()) body->SetVelocity(engine::Vec3(0, 0, 0));
    // Hides the carried load for the rowing scene.
    if (engine::Transform* holder = collectWood.Get()) holder->gameObject().SetActive(false);
    engine::Camera* cam = engine::Camera::main();
    if (escapeStartPos && cam) {
        const engine::Vec3 start = escapeStartPos->position();
        // The camera goes to a fixed height of 6.3 and 4.7 behind the start mark: a mark at (10,
        // 0, 20) puts it at (10, 6.3, 15.3).
        engine::Tweens::Move(cam->transform(), engine::Vec3(start.x, 6.3f, start.z - 4.7f), 0.5f);
    }
    if (engine::Animator* a = m_animator.Get()) a->SetTrigger("Row");
    engine::Transform& t = transform();
    if (escapeEndPos) t.LookAt(escapeEndPos->position());
    if (escapeStartPos) t.SetLocalPosition(escapeStartPos->position());
    if (escapeEndPos) {
        const engine::Vec3 end = escapeEndPos->position();
        // The first LookAt was taken from the old position, so the facing is worked out again from
        // the start mark.
        engine::Tweens::LookAt(t, end, 1.0f);
        engine::Tweens::LocalMove(t, end, 0.8f).SetSpeedBased();
    }
    // A ship missing a mark still ends the level: the character is already out of play.
    if (GameManager* gm = Manager()) gm->GameOver();
    // The result follows 3 seconds after this call, whether or not the boat move has ended.
    CallLater("ShowReuslt", 3.0f);
}

}  // namespace game
