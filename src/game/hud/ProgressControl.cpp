/*
 * Shows a count against a total as a fill and a text, hidden until Show is called. InitProgress
 * supplies the total and has to precede UpdateProgress, because with a total of 0 the fill does
 * not move.
 */
#include "game/hud/ProgressControl.h"

#include <fmt/format.h>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/hud/FillAnimation.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ProgressControl) {
    b.Field("progressImg", &ProgressControl::progressImg);
    b.Field("progressText", &ProgressControl::progressText);
    b.Method("Show", &ProgressControl::Show);
    b.Method("Hide", &ProgressControl::Hide);
}

void ProgressControl::OnCreate() { Hide(); }
void ProgressControl::Show() { gameObject().SetActive(true); }
void ProgressControl::Hide() { gameObject().SetActive(false); }

void ProgressControl::WriteText() {
    if (progressText) progressText->text = fmt::format("{}/{}", curProgress, totalValue);
}

void ProgressControl::InitProgress(int total) {
    curProgress = 0;
    totalValue = total;
    if (progressImg) progressImg->fillAmount = 0;
    WriteText();
}

engine::Routine ProgressControl::FillThenWrite(float target) {
    engine::Routine fill = ShowProgress(progressImg, target);
    co_await fill;
    // Written after the fill has finished, from the fields and not from the target, so a count
    // that changed during the animation shows its newest value.
    WriteText();
}

void ProgressControl::UpdateProgress(int cur) {
    curProgress = static_cast<float>(cur);
    // An inactive bar cannot run the animation, so its fill is set at once: 3 of 12 gives 0.25.
    // The inner test keeps a total of 0 away from the division.
    if (totalValue == 0 || !isActiveAndEnabled()) {
        if (totalValue != 0 && progressImg) progressImg->fillAmount = curProgress / static_cast<float>(totalValue);
        WriteText();
        return;
    }
    StartRoutine(FillThenWrite(curProgress / static_cast<float>(totalValue)));
}

}  // namespace game
