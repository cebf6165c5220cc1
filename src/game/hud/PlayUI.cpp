#include "game/hud/PlayUI.h"

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/data/AudioManager.h"
#include "game/data/Haptics.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/AttackRageProgress.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/ScreenEdgeTips.h"
#include "game/hud/ToastManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(PlayUI) {
    b.Field("tipText", &PlayUI::tipText);
    b.Field("coinText", &PlayUI::coinText);
    b.Field("levelText", &PlayUI::levelText);
    b.Field("moneyIcon", &PlayUI::moneyIcon);
    b.Field("nextButton", &PlayUI::nextButton);
    b.Field("coinTextAnim", &PlayUI::coinTextAnim);
    b.Field("progress", &PlayUI::progress);
    b.Field("attackRage", &PlayUI::attackRage);
    b.Field("SpawnerUI", &PlayUI::SpawnerUI);
    b.Field("shipTip", &PlayUI::shipTip);
    b.Field("chooesTower", &PlayUI::chooesTower);
    b.Field("guide", &PlayUI::guide);
    b.Field("rageTarget", &PlayUI::rageTarget);
    b.Field("woodText", &PlayUI::woodText);
    b.Field("stoneText", &PlayUI::stoneText);
    b.Field("woodanimator", &PlayUI::woodanimator);
    b.Field("stoneanimator", &PlayUI::stoneanimator);
    b.Method("ShowRageTargeFx", &PlayUI::ShowRageTargeFx);
    b.Method("HideTip", &PlayUI::HideTip);
    b.Method("ShowNextButton", &PlayUI::ShowNextButton);
    b.Method("HideNextButton", &PlayUI::HideNextButton);
    b.Method("TestFlyMoney", &PlayUI::TestFlyMoney);
    b.Method("TestToast", &PlayUI::TestToast);
    b.Method("TestHapticsFeedback", &PlayUI::TestHapticsFeedback);
}

namespace {
void Tap() {
    if (AudioManager::instance) AudioManager::instance->Tap();
}
}  // namespace

void PlayUI::SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

void PlayUI::Bump(const engine::Ref<engine::Animator>& animator) {
    if (!animator) return;
    // A counter's animator starts disabled: its first change plays the entry animation.
    if (animator->enabled()) animator->SetTrigger("Show");
    else animator->SetEnabled(true);
}

void PlayUI::UpdateUI(int curLevel) {
    if (coinText) coinText->text = G::FormatNum(G::dc.GetMoney());
    if (levelText) levelText->text = "Level " + std::to_string(curLevel);
}

void PlayUI::BlowCoinText() { Bump(coinTextAnim); }

engine::Vec3 PlayUI::CollectMoneyPosition() const {
    return moneyIcon ? moneyIcon->transform().position() : transform().position();
}

engine::Vec3 PlayUI::RageTargetPosition() const {
    return rageTarget ? rageTarget->transform().position() : transform().position();
}

void PlayUI::AddRageUIFx(engine::Transform* rageUI) {
    if (!rageUI || !rageTarget) return;
    rageUI->SetParent(&rageTarget->transform(), false);
    rageUI->SetLocalPosition(engine::Vec3(0));
    rageUI->SetLocalEulerAngles(engine::Vec3(0));
    rageUI->gameObject().SetActive(true);
}

void PlayUI::ShowRageTargeFx() {
    if (!rageTarget) return;
    rageTarget->SetActive(true);
    StartRoutine(HideRageTargeFx(), "HideRageTargeFx");
}

engine::Routine PlayUI::HideRageTargeFx() {
    co_await engine::WaitSeconds(0.5f);
    SetActive(rageTarget, false);
}

void PlayUI::ShowTip(const std::string* v) {
    if (!tipText) return;
    if (v) tipText->text = *v;
    tipText->gameObject().SetActive(true);
}

void PlayUI::HideTip() {
    if (tipText) tipText->gameObject().SetActive(false);
}

void PlayUI::ShowNextButton() {
    if (nextButton) nextButton->gameObject().SetActive(true);
}
void PlayUI::HideNextButton() {
    if (nextButton) nextButton->gameObject().SetActive(false);
}

void PlayUI::ShowProgress() {
    if (progress) progress->Show();
}
void PlayUI::HideProgress() {
    if (progress) progress->Hide();
}

void PlayUI::ShowChooseTower() { SetActive(chooesTower, true); }
void PlayUI::HideChooseTower() { SetActive(chooesTower, false); }

void PlayUI::UpdateWoodText(const std::string& value) {
    if (woodText) woodText->text = value;
    Bump(woodanimator);
}

void PlayUI::UpdateStoneText(const std::string& value) {
    if (stoneText) stoneText->text = value;
    Bump(stoneanimator);
}

void PlayUI::ShowGuide() { SetActive(guide, true); }
void PlayUI::HideGuide() { SetActive(guide, false); }

void PlayUI::TestFlyMoney() {
    Tap();
    const int n = engine::Random::Range(50, 200);
    if (GameManager::instance) GameManager::instance->FlyCoins(n, n / 10, transform().position());
}

void PlayUI::TestToast() {
    Tap();
    ToastManager::Show("This is a test toast!", 1);
}

void PlayUI::TestHapticsFeedback(float intensity) { Haptics::Feedback(intensity); }

}  // namespace game
