/*
 * Drives the rage bar: its fill, its timed hiding and its look during the skill. UpdateRage shows
 * the bar, restarts the hide timer and starts a fill animation, and OnFrame hides the bar when the
 * timer runs out. RelaseRage swaps in the release sprite and colour and pops up the title;
 * StopRelase puts back the look that OnStart saved, so OnStart has to run before either.
 */
#include "game/hud/AttackRageProgress.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

namespace game {

ENGINE_REGISTER_COMPONENT(AttackRageProgress) {
    b.Field("rageImg", &AttackRageProgress::rageImg);
    b.Field("relaseRage", &AttackRageProgress::relaseRage);
    b.Field("relaseColor", &AttackRageProgress::relaseColor);
    b.Field("skillTitle", &AttackRageProgress::skillTitle);
    b.Method("Show", &AttackRageProgress::Show);
    b.Method("Hide", &AttackRageProgress::Hide);
    b.Method("RelaseRage", &AttackRageProgress::RelaseRage);
    b.Method("StopRelase", &AttackRageProgress::StopRelase);
}

void AttackRageProgress::OnStart() {
    timer = 0;
    // Overrides whatever value the field held before the start.
    duration = 1.5f;
    if (engine::Image* img = rageImg.Get()) {
        // Must be taken while the bar still has its normal look, or StopRelase would restore the
        // release look.
        start = img->sprite;
        startColor_ = img->color;
    }
    if (engine::SceneObject* t = skillTitle.Get()) t->SetActive(false);
}

void AttackRageProgress::OnFrame() {
    // The hide timer follows scaled game time, while the fill animation runs on unscaled time.
    timer += engine::Time::deltaTime;
    if (timer > duration) {
        timer = 0;
        Hide();
    }
}

void AttackRageProgress::Show() { gameObject().SetActive(true); }
void AttackRageProgress::Hide() { gameObject().SetActive(false); }

// Show comes first so that the routine starts on an active object.
void AttackRageProgress::UpdateRage(float curProgress) {
    Show();
    timer = 0;
    StartRoutine(ShowProgress(rageImg, curProgress));
}

engine::Routine AttackRageProgress::ShowProgress(engine::Ref<engine::Image> img, float value) {
    engine::Image* first = img.Get();
    if (!first) co_return;
    const float from = first->fillAmount;
    float t = 0;
    while (t < 0.3f) {
        t += engine::Time::unscaledDeltaTime;
        // Looked up again on each pass because the image may be destroyed during the wait.
        engine::Image* i = img.Get();
        if (!i) co_return;
        // From 0.2 to 0.8, the fill at t = 0.15 is 0.2 + 0.5 * 0.6 = 0.5.
        if (t > 0) i->fillAmount = from + (t / 0.3f) * (value - from);
        co_await engine::WaitEndOfFrame();
    }
    // The last pass can carry t beyond 0.3, so the exact value is set here.
    if (engine::Image* i = img.Get()) i->fillAmount = value;
}

void AttackRageProgress::RelaseRage() {
    if (engine::Image* img = rageImg.Get()) {
        img->sprite = relaseRage;
        img->color = relaseColor;
        img->fillAmount = 1;
    }
    engine::SceneObject* title = skillTitle.Get();
    if (!title) return;
    engine::Transform& t = title->transform();
    // Tweens from an earlier release would otherwise go on scaling the title during this one.
    engine::Tweens::Kill(t);
    title->SetActive(true);
    t.SetLocalScale(engine::Vec3(0));
    engine::Ref<engine::SceneObject> ref(title);
    // The title grows for 0.5 s, holds for 0.3 s and shrinks for 0.5 s, 1.3 s in all. The
    // callbacks hold a Ref instead of a pointer because the title may be gone by the time they
    // run.
    engine::Tweens::Scale(t, engine::Vec3(1.2f), 0.5f).SetEase(engine::Ease::OutCubic).OnComplete([ref] {
        engine::SceneObject* o = ref.Get();
        if (!o) return;
        engine::Tweens::Scale(o->transform(), engine::Vec3(0), 0.5f).SetDelay(0.3f).OnComplete([ref] {
            if (engine::SceneObject* g = ref.Get()) g->SetActive(false);
        });
    });
}

// The fill stays as it is; the next UpdateRage animates on from there.
void AttackRageProgress::StopRelase() {
    if (engine::Image* img = rageImg.Get()) {
        img->sprite = start;
        img->color = startColor_;
    }
}

}  // namespace game
