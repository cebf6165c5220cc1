/*
 * Takes wood from the player, shows the ship growing in stages and starts the escape once enough
 * is delivered. InitValue must come before OnStart, which divides the requirement among the stage
 * models. From then on each physics step of contact with the player's body runs AddWood, which
 * counts wood, reveals stages and finally schedules GameSuccess. isOver closes the counting as
 * soon as the requirement is met.
 */
#include "game/enemies/TargetShip.h"

#include <algorithm>
#include <string>

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ScreenEdgeTips.h"
#include "game/player/PlayerControl.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TargetShip) {
    b.Field("canvas", &TargetShip::canvas);
    b.Field("ship", &TargetShip::ship);
    b.Field("woodText", &TargetShip::woodText);
    b.Field("targetFx", &TargetShip::targetFx);
    b.Field("upgradeFx", &TargetShip::upgradeFx);
    b.Field("loadctionFx", &TargetShip::loadctionFx);
    b.Field("escapeStarPos", &TargetShip::escapeStarPos);
    b.Field("escapeEndPos", &TargetShip::escapeEndPos);
    b.Method("GameSuccess", &TargetShip::GameSuccess);
    b.Method("GameStart", &TargetShip::GameStart);
    b.Method("InitValue", &TargetShip::InitValue);
}

namespace {
void SetShown(const engine::Ref<engine::SceneObject>& o, bool shown) {
    if (engine::SceneObject* s = o.Get()) s->SetActive(shown);
}
}  // namespace

// A negative need becomes 0, and then the first contact by a living player already triggers the
// departure.
void TargetShip::InitValue(int need) { needWood = std::max(0, need); }

void TargetShip::OnStart() {
    engine::SceneObject* p = engine::MainLoop::Current().FindWithTag("Player");
    player = p ? p->GetComponent<PlayerControl>() : nullptr;
    addWoodTimer = 0;
    addWoodSpeed = 20;
    currentWood = 0;
    InitShip();
    isOver = false;
    SetShown(targetFx, false);
    SetShown(canvas, false);
    SetShown(loadctionFx, false);
    for (const auto& fx : upgradeFx) SetShown(fx, false);
}

// With 4 stage models and 50 wood, partValue is 50 / 3 = 16. The first model shows at once, the
// others at 16, 32 and 50 wood.
void TargetShip::InitShip() {
    engine::SceneObject* holder = ship.Get();
    upgradeCount = holder ? holder->transform().childCount() : 0;
    currnetUpgrade = 0;
    // A single stage model takes the whole requirement in one step.
    partValue = needWood / std::max(1, upgradeCount - 1);
    upgradeEdge = needWood;
    if (holder)
        for (engine::Transform* c : holder->transform().children()) c->gameObject().SetActive(false);
    UpgradeShip();
}

void TargetShip::UpgradeShip() {
    engine::SceneObject* holder = ship.Get();
    // Once all stages are shown, the threshold stays as it is.
    if (!holder || currnetUpgrade >= upgradeCount) return;
    if (engine::Transform* stage = holder->transform().GetChild(currnetUpgrade)) stage->gameObject().SetActive(true);
    ++currnetUpgrade;
    // The last threshold is needWood itself, so the remainder of the integer division falls into
    // the final step and the finished ship matches the full requirement.
    upgradeEdge = currnetUpgrade == upgradeCount - 1 ? needWood : currnetUpgrade * partValue;
}

void TargetShip::GameStart() {
    UpdateWoodText();
    SetShown(canvas, true);
    // The loading mark belongs with the counter: it goes when the counter goes.
    SetShown(loadctionFx, true);
    // The HUD's tip leads the character back to the ship from anywhere on the island.
    if (ScreenEdgeTips* tip = Tip()) {
        PlayerControl* p = player.Get();
        // GameStart may run before OnStart has found the player, so it is looked up here too.
        if (!p)
            if (engine::SceneObject* o = engine::MainLoop::Current().FindWithTag("Player")) p = o->GetComponent<PlayerControl>();
        tip->fromHero = p ? &p->gameObject() : nullptr;
        tip->toHero = &gameObject();
        tip->gameObject().SetActive(p != nullptr);
    }
}

// Null as soon as the game manager, its UI or the tip is absent; callers check for it.
ScreenEdgeTips* TargetShip::Tip() const {
    const GameManager* gm = GameManager::instance.Get();
    const PlayUI* ui = gm ? gm->playUI.Get() : nullptr;
    return ui ? ui->shipTip.Get() : nullptr;
}

void TargetShip::OnTriggerStay(engine::Collider& other) {
    if (other.gameObject().name() == "PlayerBody") AddWood();
}

void TargetShip::AddWood() {
    if (isOver) return;
    // Only a character still in play stocks the ship; a dead one or a decided level does nothing.
    PlayerControl* p = player.Get();
    if (!p || p->isDie || p->isOver) return;
    GameManager* gm = GameManager::instance.Get();
    if (gm && gm->gp == GamePhase::GameOver) return;

    // A rate of 20 gives 0.05 seconds a piece. With a physics step of 0.02 the timer reads 0.02,
    // 0.04, 0.06, then one piece moves and 0.01 is kept. No more than one piece moves per step.
    const float interval = 1.0f / addWoodSpeed;
    addWoodTimer += engine::Time::fixedDeltaTime;
    // The remainder carries over, so the hand-over keeps its rate whatever the physics step.
    if (addWoodTimer >= interval - 1e-5f) {
        // The small tolerance in the test can leave a remainder just below zero, hence the clamp.
        addWoodTimer = std::max(0.0f, addWoodTimer - interval);
        // Wood counts only when the player really gave up a piece.
        if (p->ReduceWood(&transform(), MaterialUse::Build) && needWood > 0) {
            ++currentWood;
            UpdateWoodText();
            if (currentWood >= upgradeEdge) {
                UpgradeShip();
                if (!upgradeFx.empty()) {
                    // UpgradeShip has already advanced currnetUpgrade. With 3 effects the first
                    // upgrade in play uses index 2 and the next wraps round to 0.
                    const engine::Ref<engine::SceneObject>& fx = upgradeFx[currnetUpgrade % upgradeFx.size()];
                    if (engine::SceneObject* f = fx.Get()) {
                        // Shown again from the start when the previous stage's burst is still running.
                        f->SetActive(false);
                        f->SetActive(true);
                    }
                    StartRoutine(HideCurrentUpgradeFx(fx, 0.8f));
                }
            }
        }
    }
    // Outside the timer block so that a need of 0 ends as well. isOver is set first, so later
    // contact steps return early and the success is scheduled once.
    if (currentWood >= needWood) {
        isOver = true;
        CallLater("GameSuccess", 0.5f);
    }
}

// The reference is taken by value because the routine outlives the call that started it.
engine::Routine TargetShip::HideCurrentUpgradeFx(engine::Ref<engine::SceneObject> fx, float delay) {
    co_await engine::WaitSeconds(delay);
    SetShown(fx, false);
}

// Shows what is still missing, not what was delivered.
void TargetShip::UpdateWoodText() {
    if (engine::Text* t = woodText.Get()) t->text = std::to_string(std::max(0, needWood - currentWood));
}

void TargetShip::HideCanvas() {
    SetShown(canvas, false);
    SetShown(loadctionFx, false);
}

// Runs half a second after the last piece. The counter, tip and ship are put away even when the
// player has died meanwhile; only the escape is withheld.
void TargetShip::GameSuccess() {
    HideCanvas();
    if (ScreenEdgeTips* tip = Tip()) tip->gameObject().SetActive(false);
    SetShown(targetFx, true);
    SetShown(ship, false);
    PlayerControl* p = player.Get();
    // The character died in the half second before the departure: the loss stands.
    if (!p || p->isDie) return;
    p->RowingEscape(escapeStarPos.Get(), escapeEndPos.Get());
}

}  // namespace game
