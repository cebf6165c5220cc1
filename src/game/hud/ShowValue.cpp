/*
 * Drives the blood and rage fills and the blood number. An update stores the new progress, then
 * either starts a ShowProgress routine towards it or, while the component is inactive or disabled,
 * writes the fill directly, so the bar is already right when it is shown again.
 */
#include "game/hud/ShowValue.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/hud/FillAnimation.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ShowValue) {
    b.Field("blood", &ShowValue::blood);
    b.Field("rage", &ShowValue::rage);
    b.Field("bloodText", &ShowValue::bloodText);
    b.Method("Show", &ShowValue::Show);
    b.Method("Hide", &ShowValue::Hide);
}

void ShowValue::Show() { gameObject().SetActive(true); }

void ShowValue::Hide() {
    engine::Log::Debug("show value hide");
    gameObject().SetActive(false);
}

void ShowValue::UpdateBlood(float curProgress, int currentBlood) {
    bloodValue = curProgress;
    if (bloodText) bloodText->text = std::to_string(currentBlood);
    // Callers that want the animated change must call Show first.
    if (isActiveAndEnabled()) StartRoutine(ShowProgress(blood, curProgress));
    else if (blood) blood->fillAmount = curProgress;
}

void ShowValue::UpdateRage(float curProgress) {
    rageValue = curProgress;
    if (isActiveAndEnabled()) StartRoutine(ShowProgress(rage, curProgress));
    else if (rage) rage->fillAmount = curProgress;
}

void ShowValue::SetRageValue(float value) {
    engine::Log::Debug("SetRageValue");
    // Changes only the picture: rageValue keeps the progress last given to UpdateRage.
    if (rage) rage->fillAmount = value;
}

}  // namespace game
