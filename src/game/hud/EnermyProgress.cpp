/*
 * Fills the wave bar segment by segment as enemies die. AddPart must first supply the wave sizes
 * in order, since a wave's position in enermyPart is also its segment index. Kills then arrive
 * either per wave or as a running total, and both forms end in Animate with a fraction for one
 * segment.
 */
#include "game/hud/EnermyProgress.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "game/hud/FillAnimation.h"

namespace game {

ENGINE_REGISTER_COMPONENT(EnermyProgress) {
    b.Field("progressList", &EnermyProgress::progressList);
    b.Field("progressPartList", &EnermyProgress::progressPartList);
    b.Method("Show", &EnermyProgress::Show);
    b.Method("Hide", &EnermyProgress::Hide);
}

// A count above the number of segments is capped. Segments beyond the count are left as they are,
// not hidden.
void EnermyProgress::InitProgressCount(int count) {
    for (int i = 0; i < count && i < static_cast<int>(progressList.size()); ++i)
        if (progressList[i]) progressList[i]->SetActive(true);
    Show();
}

void EnermyProgress::Show() { gameObject().SetActive(true); }
void EnermyProgress::Hide() { gameObject().SetActive(false); }

void EnermyProgress::AddPart(int count) { enermyPart.push_back(count); }

// The index is not checked here; both callers make sure that it is valid. A hidden bar cannot wait
// for an animation and takes the fill directly.
void EnermyProgress::Animate(int index, float target) {
    engine::Ref<engine::Image> img = progressPartList[index];
    if (isActiveAndEnabled()) StartRoutine(ShowProgress(img, target, true));
    else if (img) img->fillAmount = target;
}

void EnermyProgress::UpdateProgressPart(int part, int currentKill) {
    // Needs both a segment and a known wave size; otherwise the call is ignored.
    if (part < 0 || part >= static_cast<int>(progressPartList.size()) || part >= static_cast<int>(enermyPart.size()))
        return;
    if (enermyPart[part] == 0) return;
    Animate(part, static_cast<float>(currentKill) / static_cast<float>(enermyPart[part]));
}

void EnermyProgress::UpdateProgressPart(int killCount) {
    engine::Log::Debug("enermyPart.Count {} progressPartList.Count {}", enermyPart.size(), progressPartList.size());
    if (progressPartList.size() < enermyPart.size() || progressPartList.empty()) return;
    int sum = 0;
    // Finds the wave that the last kill falls in. For waves of 5, 8 and 10 with 7 kills, the first
    // two are passed, leaving currentPart 1 and sum 13. With exactly 5 kills it stays on the first
    // wave, which then shows full.
    for (size_t i = 0; i < enermyPart.size(); ++i) {
        if (sum < killCount) {
            currentPart = static_cast<int>(i);
            sum += enermyPart[i];
        }
    }
    engine::Log::Debug("partAlls  {}", sum);
    // Segments after the current one are emptied at once; earlier ones keep the fill they already
    // have.
    for (size_t i = static_cast<size_t>(currentPart) + 1; i < progressPartList.size(); ++i)
        if (progressPartList[i]) progressPartList[i]->fillAmount = 0;
    // Also stops the case of no waves at all, where currentPart 0 has no size to read.
    if (currentPart >= static_cast<int>(enermyPart.size())) return;
    int before = 0;
    for (int i = 0; i < currentPart; ++i) before += enermyPart[i];
    if (enermyPart[currentPart] == 0) return;
    // In the example above 5 kills belong to the wave before, so the segment goes to (7 - 5) / 8 =
    // 0.25.
    Animate(currentPart, static_cast<float>(killCount - before) / static_cast<float>(enermyPart[currentPart]));
}

}  // namespace game
