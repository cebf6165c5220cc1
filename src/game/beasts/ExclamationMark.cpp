/*
 * Shows and hides the mark and fills its image to a value held between 0 and 1. Show and Hide both
 * end a running scale tween before they go on.
 */
#include "game/beasts/ExclamationMark.h"

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"

namespace game {

ENGINE_REGISTER_COMPONENT(ExclamationMark) { b.Field("progress", &ExclamationMark::progress); }

void ExclamationMark::OnStart() { UpdateProgress(0); }

void ExclamationMark::Show() {
    gameObject().SetActive(true);
    UpdateProgress(0);
    // A little pop so the mark reads as an alarm, not as a label.
    engine::Transform& t = transform();
    // The old tween must be at its target before the scale is read as full: from a scale caught at
    // 0.4, the next pop would run from 0.16 to 0.4 and leave the mark small.
    engine::Tweens::Kill(t, true);
    const engine::Vec3 full = t.localScale();
    t.SetLocalScale(full * 0.4f);
    engine::Tweens::Scale(t, full, 0.25f).SetEase(engine::Ease::OutBack);
}

void ExclamationMark::Hide() {
    engine::Tweens::Kill(transform(), true);
    gameObject().SetActive(false);
}

void ExclamationMark::UpdateProgress(float value) {
    if (engine::Image* p = progress.Get()) p->fillAmount = engine::Clamp01(value);
}

}  // namespace game
