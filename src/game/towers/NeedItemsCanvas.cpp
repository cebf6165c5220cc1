/*
 * Writes the wood and stone counts, their colours and the visibility of each row to a panel whose
 * owner decides the values. It keeps no counts itself, and a reference that is not set makes the
 * matching call do nothing.
 */
#include "game/towers/NeedItemsCanvas.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Text.h"

namespace game {

ENGINE_REGISTER_COMPONENT(NeedItemsCanvas) {
    b.Field("enoughColor", &NeedItemsCanvas::enoughColor);
    b.Field("notEnoughColor", &NeedItemsCanvas::notEnoughColor);
    b.Field("needWoodText", &NeedItemsCanvas::needWoodText);
    b.Field("needStoneText", &NeedItemsCanvas::needStoneText);
    b.Field("woodshow", &NeedItemsCanvas::woodshow);
    b.Field("stoneshow", &NeedItemsCanvas::stoneshow);
    b.Method("Hide", &NeedItemsCanvas::Hide);
}

void NeedItemsCanvas::UpdateWood(int count) {
    // The caller passes the amount still missing; reaching 0 prints "0" and does not hide the row,
    // which only ShowRows does.
    if (engine::Text* t = needWoodText.Get()) t->text = std::to_string(count);
}

void NeedItemsCanvas::UpdateStone(int count) {
    if (engine::Text* t = needStoneText.Get()) t->text = std::to_string(count);
}

void NeedItemsCanvas::UpdateWoodTextColor(bool isEnough) {
    if (engine::Text* t = needWoodText.Get()) t->color = isEnough ? enoughColor : notEnoughColor;
}

void NeedItemsCanvas::UpdateStoneTextColor(bool isEnough) {
    if (engine::Text* t = needStoneText.Get()) t->color = isEnough ? enoughColor : notEnoughColor;
}

void NeedItemsCanvas::ShowRows(bool wood, bool stone) {
    if (engine::SceneObject* w = woodshow.Get()) w->SetActive(wood);
    if (engine::SceneObject* s = stoneshow.Get()) s->SetActive(stone);
}

// Switches off the whole panel object, whatever ShowRows last set for the rows.
void NeedItemsCanvas::Hide() { gameObject().SetActive(false); }

}  // namespace game
