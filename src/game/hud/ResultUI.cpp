/*
 * Ends a level: ShowResult draws a reward and opens the success or fail panel over the mask. Next
 * then sends the reward off as flying coins and moves to the next level after a delay, while Retry
 * reloads the current one. ShowResult has to run before Next, since it sets the reward that Next
 * pays.
 */
#include "game/hud/ResultUI.h"

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/data/AudioManager.h"
#include "game/flow/GameManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ResultUI) {
    b.Field("successPanel", &ResultUI::successPanel);
    b.Field("failPanel", &ResultUI::failPanel);
    b.Field("failMask", &ResultUI::failMask);
    b.Field("rewardText", &ResultUI::rewardText);
    b.Method("Next", &ResultUI::Next);
    b.Method("Next_", &ResultUI::Next_);
    b.Method("Retry", &ResultUI::Retry);
}

namespace {
void SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}
}  // namespace

void ResultUI::OnStart() {
    SetActive(successPanel, false);
    SetActive(failPanel, false);
    SetActive(failMask, false);
}

void ResultUI::ShowResult(bool isSuccess) {
    gameObject().SetActive(true);
    SetActive(failMask, true);
    // Drawn for a lost level too, but only the success branch displays it.
    reward = engine::Random::Range(50, 100);
    if (isSuccess) {
        if (rewardText) rewardText->text = std::to_string(reward);
        SetActive(successPanel, true);
    } else {
        SetActive(failPanel, true);
        SetActive(failMask, true);
    }
}

void ResultUI::Next() {
    if (GameManager::instance) {
        const engine::Vec3 from = rewardText ? rewardText->transform().position() : transform().position();
        // The second amount is an integer tenth: a reward of 73 passes 7.
        GameManager::instance->FlyCoins(reward, reward / 10, from);
    }
    // The delay gives the coins 1.5 s of flight before the level changes. The target is given by
    // name, so renaming Next_ means changing this string and its registration too.
    CallLater("Next_", 1.5f);
}

void ResultUI::Next_() {
    if (GameManager::instance) GameManager::instance->NextLevel();
}

void ResultUI::Retry() {
    if (AudioManager::instance) AudioManager::instance->Tap();
    if (GameManager::instance) GameManager::instance->ReloadLevel();
}

}  // namespace game
