/*
 * Shows health as a number and a fill. The hit-point overload writes the text, turns the two
 * counts into a fraction and hands it to the fraction overload, which animates the fill or sets it
 * directly.
 */
#include "game/hud/BloodValueShow.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/hud/FillAnimation.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BloodValueShow) {
    b.Field("bloodImg", &BloodValueShow::bloodImg);
    b.Field("bloodtext", &BloodValueShow::bloodtext);
    b.Method("Show", &BloodValueShow::Show);
    b.Method("Hide", &BloodValueShow::Hide);
}

void BloodValueShow::OnStart() {
    if (bloodImg) bloodImg->fillAmount = 1;
}

void BloodValueShow::Show() { gameObject().SetActive(true); }
void BloodValueShow::Hide() { gameObject().SetActive(false); }

void BloodValueShow::UpdateBlood(float curProgress) {
    // A bar that is hidden or disabled takes the new fill at once, so it is already right when
    // shown again.
    if (isActiveAndEnabled()) StartRoutine(ShowProgress(bloodImg, curProgress));
    else if (bloodImg) bloodImg->fillAmount = curProgress;
}

void BloodValueShow::UpdateBlood(int allHp, int currentHp) {
    if (bloodtext) bloodtext->text = std::to_string(currentHp);
    if (allHp == 0) return;
    // The casts keep the fraction: 30 of 120 gives 0.25, where integer division would give 0.
    UpdateBlood(static_cast<float>(currentHp) / static_cast<float>(allHp));
}

}  // namespace game
