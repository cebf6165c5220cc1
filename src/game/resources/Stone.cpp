/*
 * Wears a rock down stage by stage and throws stones from it. ReduceHardness reacts at once with
 * sound, flash, shake and the next stage, and leaves the rest to a call 0.26 s later: Mining drops
 * stones and hides the old stage, Broken does the same for the last stage and switches the rock's
 * collider off. currentMini links the steps, as it indexes both modelList and mrds. currentAngle
 * passes the hit direction on to CreateStone.
 */
#include "game/resources/Stone.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "game/flow/G.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/resources/DropFan.h"
#include "game/resources/DropStone.h"
#include "game/data/AudioManager.h"

namespace game {
namespace {

const char* const kFlashColours[] = {"_Color", "_ColorDim", "_ColorGradient"};

engine::Color Blend(const engine::Color& a, const engine::Color& b, float t) {
    // Clamping lets callers pass a time ratio above 1 and still land exactly on the target colour.
    t = engine::Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

ENGINE_REGISTER_COMPONENT(Stone) {
    b.Field("modelList", &Stone::modelList);
    b.Field("smokeFx", &Stone::smokeFx);
    b.Field("brokenFx", &Stone::brokenFx);
    // These method names are the same strings that CallLater is given below, so a rename has to
    // change both places.
    b.Method("Mining", &Stone::Mining);
    b.Method("Broken", &Stone::Broken);
    b.Method("ShowFractureSmoke", &Stone::ShowFractureSmoke);
    b.Method("HideFractureSmoke", &Stone::HideFractureSmoke);
}

void Stone::OnStart() {
    mrds.clear();
    for (engine::Transform* c : transform().children()) {
        std::vector<engine::MeshRenderer*> found;
        c->gameObject().GetComponentsInChildren(found, true);
        for (engine::MeshRenderer* r : found) {
            // Each stage flashes its own copy of the material: made now rather than at the first hit.
            (void)r->material();
            // ReduceHardness uses entry k for stage k, so the children must follow the order of
            // modelList with one mesh renderer each. Two renderers under the first child would
            // make entry 1 flash stage 0.
            mrds.emplace_back(r);
        }
    }
    currentMini = 0;
    if (engine::SceneObject* s = smokeFx.Get()) s->SetActive(false);
    if (engine::SceneObject* s = brokenFx.Get()) s->SetActive(false);
    for (size_t i = 1; i < modelList.size(); ++i) SetStageShown(static_cast<int>(i), false);
}

engine::Vec3 Stone::GetPosition() const { return transform().position(); }

int Stone::DropCountFor(float roll) { return roll < 10 ? 1 : 2; }

void Stone::SetStageShown(int stage, bool shown) {
    // Out-of-range stages are ignored, including the -1 that Broken computes for an empty
    // modelList.
    if (stage < 0 || stage >= static_cast<int>(modelList.size())) return;
    if (engine::SceneObject* m = modelList[static_cast<size_t>(stage)].Get()) m->SetActive(shown);
}

void Stone::ReduceHardness(float, engine::Transform* miner) {
    const int n = static_cast<int>(modelList.size());
    // isBroken is set only when the delayed Broken runs; until then the count test turns away
    // further hits, so the rock cannot break twice.
    if (isBroken || currentMini >= n) return;
    currentAngle = miner ? G::PointToAngle(transform().position(), miner->position())
                         : static_cast<float>(engine::Random::Range(0, 360));
    // With three stages, the first hit has k = 0: it flashes renderer 0, shows stage 1 and later
    // hides stage 0. The third has k = 2, brings currentMini to 3 and schedules Broken.
    const int k = currentMini;
    currentMini = k + 1;
    if (AudioManager* a = AudioManager::instance.Get()) a->Mine();
    if (k < static_cast<int>(mrds.size()) && mrds[static_cast<size_t>(k)])
        StartRoutine(FlashStone(mrds[static_cast<size_t>(k)]));
    if (currentMini == n) {
        CallLater("Broken", 0.26f);
    } else {
        SetStageShown(currentMini, true);
        // The old stage travels as an argument because another hit within the 0.26 s may already
        // have advanced currentMini.
        CallLater("Mining", 0.26f, engine::CallArg(k));
    }
    if (engine::SceneObject* shown = modelList[static_cast<size_t>(currentMini - 1)].Get())
        engine::Tweens::ShakePosition(shown->transform(), 0.3f, 0.1f, 25, 90.0f, true, false);
}

void Stone::Mining(int stage) {
    CreateStone();
    FractureSmoke();
    SetStageShown(stage, false);
}

void Stone::Broken() {
    CreateStone();
    if (AudioManager* a = AudioManager::instance.Get()) a->RockBreak();
    if (engine::SceneObject* fx = brokenFx.Get()) {
        // Moved out from under the rock, so the effect no longer depends on the rock's own object.
        fx->transform().SetParent(transform().parent(), true);
        fx->SetActive(true);
    }
    isBroken = true;
    if (transform().childCount() > 0) engine::Tweens::Complete(*transform().GetChild(0));
    if (engine::Collider* c = GetComponent<engine::Collider>()) c->SetEnabled(false);
    SetStageShown(static_cast<int>(modelList.size()) - 1, false);
}

void Stone::FractureSmoke() {
    engine::SceneObject* s = smokeFx.Get();
    if (!s) return;
    if (!s->activeSelf()) {
        s->SetActive(true);
        CallLater("HideFractureSmoke", 0.5f);
    } else {
        // Still puffing from the last stage: restart the puff.
        s->SetActive(false);
        // The short gap leaves the effect inactive for a moment, so that activating it again
        // begins a new puff.
        CallLater("ShowFractureSmoke", 0.05f);
    }
}

void Stone::ShowFractureSmoke() {
    if (engine::SceneObject* s = smokeFx.Get()) s->SetActive(true);
    CallLater("HideFractureSmoke", 0.5f);
}

void Stone::HideFractureSmoke() {
    if (engine::SceneObject* s = smokeFx.Get()) s->SetActive(false);
}

// Flashes to white and 1.35 times size in 0.02 s, then back in 0.18 s, which normally finishes
// before the stage is hidden at 0.26 s. The renderer is looked up again at each step because it
// may be destroyed between frames.
engine::Routine Stone::FlashStone(engine::Ref<engine::Renderer> renderer) {
    engine::Renderer* r = renderer.Get();
    if (!r) co_return;
    engine::Color start[3];
    bool has[3];
    for (int i = 0; i < 3; ++i) {
        has[i] = r->material().HasProperty(kFlashColours[i]);
        start[i] = r->material().GetColor(kFlashColours[i]);
    }
    const engine::Color white = engine::Color::White();
    auto apply = [&renderer, &has](const engine::Color* from, const engine::Color* to, float scaleFrom, float scaleTo,
                                   float t) {
        engine::Renderer* rr = renderer.Get();
        if (!rr) return;
        for (int i = 0; i < 3; ++i)
            if (has[i]) rr->material().SetColor(kFlashColours[i], Blend(from[i], to[i], t));
        const float s = scaleFrom + (scaleTo - scaleFrom) * engine::Clamp01(t);
        rr->transform().SetLocalScale(engine::Vec3(s, s, s));
    };
    const engine::Color whites[3] = {white, white, white};
    float elapsed = 0;
    // At 1/60 s per frame this takes two steps: the first reaches 0.83 of the way, a scale of
    // about 1.29, and the second is clamped to 1.35. The loop below ends the same way, on the
    // exact start colours and scale 1.
    while (elapsed < 0.02f) {
        elapsed += engine::Time::deltaTime;
        apply(start, whites, 1.0f, 1.35f, elapsed / 0.02f);
        co_await engine::WaitEndOfFrame();
    }
    elapsed = 0;
    while (elapsed < 0.18f) {
        elapsed += engine::Time::deltaTime;
        apply(whites, start, 1.35f, 1.0f, elapsed / 0.18f);
        co_await engine::WaitEndOfFrame();
    }
}

void Stone::CreateStone() {
    const int a = engine::Random::Range(-30, 30);
    const int b = engine::Random::Range(60, 80);
    dropStoneCount = DropCountFor(engine::Random::Range(0.0f, 100.0f));
    // Adding 180 turns the direction toward the hitter into the direction away from it. For a
    // hitter at 90 degrees, a = 10 and b = 70, the stones land at 280 and 350 degrees.
    float d = currentAngle + 180.0f + static_cast<float>(a);
    const engine::Vec3 centre = transform().position();
    for (int i = 0; i < dropStoneCount; ++i) {
        const engine::Vec3 pos = DropFan::Point(centre, 0.6f, 0.4f, d);
        // The lifetime of 0 starts no return timer, so the stone stays until something else
        // returns it.
        engine::SceneObject* stone =
            ObjectPoolManager::instance().GetGameObject(G::STONEPOOL, pos, engine::Vec3(0, -d, 0), 0);
        // Advanced before the null test, so a stone the pool could not supply leaves a gap and
        // does not shift the next one.
        d = DropFan::Next(d, static_cast<float>(b));
        if (!stone) continue;
        stone->SetActive(true);
        StartRoutine(StoneAnimation(stone));
    }
}

engine::Routine Stone::StoneAnimation(engine::Ref<engine::SceneObject> stone) {
    co_await engine::WaitEndOfFrame();
    engine::SceneObject* s = stone.Get();
    if (!s) co_return;
    engine::Transform& t = s->transform();
    engine::Tweens::MoveY(t, 0.0f, 0.3f);
    // The drop component is enabled when the 0.3 s turn ends, which is also the length of the
    // fall. The callback holds a reference because the stone may be gone by then.
    engine::Tweens::Rotate(t, engine::Vec3(0, t.eulerAngles().y, 0), 0.3f).OnComplete([stone] {
        if (engine::SceneObject* o = stone.Get())
            if (DropStone* d = o->GetComponent<DropStone>()) d->SetEnabled(true);
    });
}

}  // namespace game
