/*
 * Fills in the money text when the shop starts and loads the play scene on the way back. The
 * amount is read once, so a later change does not appear by itself.
 */
#include "game/hud/ShopUI.h"

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"
#include "game/data/AudioManager.h"
#include "game/flow/G.h"
#include "game/flow/Scenes.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ShopUI) {
    b.Field("moneyText", &ShopUI::moneyText);
    b.Method("BackToPlay", &ShopUI::BackToPlay);
}

void ShopUI::OnStart() {
    if (moneyText) moneyText->text = G::FormatNum(G::dc.GetMoney());
}

void ShopUI::BackToPlay() {
    if (AudioManager::instance) AudioManager::instance->Tap();
    engine::Scene::Load(Scenes::PLAY_SCENE);
}

}  // namespace game
