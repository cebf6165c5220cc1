/*
 * Turns earned rage into a filling bar and a full bar into a skill that lasts until the rage has
 * drained. AddRage credits at once or sends an icon through FlyRage; either way the credit is
 * followed by JugeRageFull and then a redraw of the bar. A full bar sets isReleaseRage and calls
 * ReleaseSkill, after which RageDrainStep takes the points back and ends with StopSkill. That flag
 * is the shared switch: while it is set, AddRage accepts nothing new, the model spins and the
 * drain runs.
 */
#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/tween/Tweens.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/AttackRageProgress.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerAnimationEvent.h"
#include "game/player/PlayerControl.h"
#include "game/player/UltimateSkill.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

namespace {
PlayUI* Hud() {
    GameManager* gm = GameManager::instance.Get();
    return gm ? gm->playUI.Get() : nullptr;
}
}  // namespace

bool PlayerControl::MayReleaseSkill() const {
    if (isDie || isOver) return false;
    GameManager* gm = GameManager::instance.Get();
    // Without a game manager the level counts as still being played.
    return !gm || gm->gp != GamePhase::GameOver;
}

void PlayerControl::ShowRageOnBar() {
    AttackRageProgress* bar = attackRage.Get();
    if (!bar || currentMaxRage <= 0) return;
    // Converted before dividing, since whole numbers would give 0 for every partly filled bar; 25
    // of 50 gives 0.5.
    bar->UpdateRage(static_cast<float>(currentRage) / static_cast<float>(currentMaxRage));
}

void PlayerControl::AddRage(int rageValue, engine::Transform* start) {
    if (rageValue == 0 || isReleaseRage) return;
    if (!start) {
        currentRage += rageValue;
        // Must come before the bar is drawn, because it caps the total: 48 plus 3 becomes 50, not
        // 51, and the bar gets 1.0.
        JugeRageFull();
        ShowRageOnBar();
        return;
    }
    engine::Camera* cam = engine::Camera::main();
    const engine::Vec3 screen = cam ? cam->WorldToScreenPoint(start->position()) : start->position();
    FlyRage(engine::Vec3(screen.x, screen.y, 0), rageValue, 0.8f);
}

void PlayerControl::FlyRage(engine::Vec3 startPos, int value, float scale) {
    // Without a HUD the target from the last flight is used again.
    if (PlayUI* hud = Hud()) rageUITargetPos = hud->RageTargetPosition();
    auto& pools = ObjectPoolManager::instance();
    engine::SceneObject* icon = pools.GetGameObject(G::RAGEUIPOOL, engine::Vec3(0), engine::Vec3(0), 0);
    engine::SceneObject* fx = pools.GetGameObject(G::RAGEUIFXPOOL, engine::Vec3(0), engine::Vec3(0), 0);
    if (!icon) {
        // Without an icon the rage is still earned, at once.
        if (fx) pools.RemoveGameObject(G::RAGEUIFXPOOL, fx);
        currentRage += value;
        JugeRageFull();
        ShowRageOnBar();
        return;
    }
    if (engine::SceneObject* c = canvas.Get()) {
        icon->transform().SetParent(&c->transform(), true);
        if (fx) fx->transform().SetParent(&c->transform(), true);
    }
    if (fx) {
        fx->SetActive(false);
        // Kept in a member so that HideRageUIFx can put the scale back before the effect returns
        // to the pool. Otherwise the next flight would read an enlarged scale and enlarge it
        // again.
        starts = fx->transform().localScale();
    }
    engine::Transform& t = icon->transform();
    const engine::Vec3 iconScale = t.localScale();
    // Sizes are meant for a screen 750 wide. At 1125 the factor is 1.5, and an icon sent with
    // scale 0.8 is drawn at 1.2 times its own scale.
    const float wide = static_cast<float>(engine::Screen::width) / 750.0f;
    t.SetLocalScale(iconScale * scale * wide);
    t.SetPosition(startPos);
    if (fx) fx->transform().SetLocalScale(starts * wide);

    // The flight takes about 0.7 seconds, in which the player, icon or effect may disappear, so
    // the callbacks hold references and test them on arrival. The target is copied, so a later
    // flight does not redirect this one.
    engine::Ref<PlayerControl> self(this);
    engine::Ref<engine::SceneObject> iconRef(icon), fxRef(fx);
    const engine::Vec3 target = rageUITargetPos;
    engine::Tweens::MoveY(t, startPos.y + 50, 0.2f)
        .SetEase(engine::Ease::OutExpo)
        .OnComplete([self, iconRef, fxRef, target, iconScale, value] {
            engine::SceneObject* i = iconRef.Get();
            if (!i) return;
            engine::Tweens::Move(i->transform(), target, 0.5f)
                .SetEase(engine::Ease::OutExpo)
                .OnComplete([self, iconRef, fxRef, iconScale, value] {
                    PlayerControl* p = self.Get();
                    engine::SceneObject* fxObj = fxRef.Get();
                    if (p) {
                        if (PlayUI* hud = Hud(); hud && fxObj) hud->AddRageUIFx(&fxObj->transform());
                        // Credited on arrival whatever happened since the launch, the skill included.
                        p->currentRage += value;
                        p->JugeRageFull();
                        p->ShowRageOnBar();
                        if (fxObj) p->StartRoutine(p->HideRageUIFx(fxRef, 1.0f));
                    } else if (fxObj) {
                        ObjectPoolManager::instance().RemoveGameObject(G::RAGEUIFXPOOL, fxObj);
                    }
                    if (engine::SceneObject* i2 = iconRef.Get()) {
                        // Put back before pooling for the same reason as the effect's scale: the
                        // next flight multiplies whatever it finds.
                        i2->transform().SetLocalScale(iconScale);
                        ObjectPoolManager::instance().RemoveGameObject(G::RAGEUIPOOL, i2);
                    }
                });
        });
}

engine::Routine PlayerControl::HideRageUIFx(engine::Ref<engine::SceneObject> obj, float delay) {
    co_await engine::WaitSeconds(delay);
    engine::SceneObject* o = obj.Get();
    if (!o) co_return;
    o->transform().SetLocalScale(starts);
    ObjectPoolManager::instance().RemoveGameObject(G::RAGEUIFXPOOL, o);
}

void PlayerControl::JugeRageFull() {
    if (currentRage < currentMaxRage) return;
    // The cap applies even when no skill may be released, so the total does not grow past the
    // maximum.
    currentRage = currentMaxRage;
    // A late icon after the death or a decided level fills the bar but releases nothing.
    if (!MayReleaseSkill()) return;
    // Set before ReleaseSkill, because SkillRotate quits at its first check if the flag is down.
    isReleaseRage = true;
    ReleaseSkill();
}

void PlayerControl::ReleaseSkill() {
    if (UltimateSkill* s = skill.Get()) s->StartSkill();
    ReleaseSkillAnimation();
    if (AttackRageProgress* bar = attackRage.Get()) bar->RelaseRage();
    StartRoutine(SkillRotate(), "SkillRotate");
}

void PlayerControl::ReleaseSkillAnimation() {
    // If the skill status is already set, a second release leaves the animation alone.
    if (status == PlayerStatus::Skill || isDie) return;
    if (engine::Animator* a = m_animator.Get()) {
        a->SetBool("Idle", false);
        a->SetBool("Walk", false);
        a->SetBool("Run", false);
    }
    if (PlayerAnimationEvent* e = animationEvent.Get()) e->SlashEnd();
    if (engine::Animator* a = m_animator.Get()) a->SetTrigger("Skill");
    status = PlayerStatus::Skill;
}

engine::Routine PlayerControl::SkillRotate() {
    float angle = 0;
    const float step = 30;
    while (true) {
        if (!isReleaseRage) co_return;
        // A step per frame, not per second: the angle runs 30, 60 and so on to 360 and starts
        // over, which makes a full turn every 12 frames.
        angle += step;
        if (engine::Transform* m = modle.Get()) m->SetEulerAngles(engine::Vec3(0, angle, 0));
        co_await engine::WaitEndOfFrame();
        if (angle >= 360) angle = 0;
    }
}

void PlayerControl::RageDrainStep(float frameTime) {
    if (!isReleaseRage) return;
    rageTimer += frameTime;
    // At most one point goes per frame, and time beyond the limit is dropped, not carried over.
    // With frames of 0.03 seconds a point goes every third frame.
    if (rageTimer <= rageDuration) return;
    currentRage -= 1;
    rageTimer = 0;
    // Reaching 0 still only redraws the bar; the step after it ends the skill. A full 50 therefore
    // takes 51 steps, a little over 4 seconds at 0.08 each.
    if (currentRage >= 0) {
        ShowRageOnBar();
        return;
    }
    currentRage = 0;
    // Cleared before StopSkill, so that everything called from there already finds the skill over.
    isReleaseRage = false;
    StopSkill();
}

void PlayerControl::StopSkill() {
    // The spin has to stop before RenewRotate, or it would keep overwriting the turn back.
    StopRoutine("SkillRotate");
    if (UltimateSkill* s = skill.Get()) s->StopSkill();
    if (AttackRageProgress* bar = attackRage.Get()) bar->StopRelase();
    RenewRotate();
    Idle();
}

void PlayerControl::RenewRotate() {
    engine::Transform* m = modle.Get();
    if (!m) return;
    engine::Tweens::Kill(*m, true);
    // Zero local rotation lines the model up with the character again, wherever the spin left it.
    engine::Tweens::LocalRotate(*m, engine::Vec3(0, 0, 0), 0.2f);
}

}  // namespace game
