/*
 * Runs one pooled floating number through a single use. Enabling it restores white text and full
 * opacity, the caller then sets text and colour, and flying tweens it upward until the completion
 * callback hands the object back to the pool. A colour has to be set after enabling, because
 * OnEnable would overwrite it.
 */
#include "game/hud/NumberText.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/flow/G.h"
#include "game/pools/ObjectPoolManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(NumberText) {
    b.Field("flyUpDistance", &NumberText::flyUpDistance);
    b.Field("numtext", &NumberText::numtext);
    b.Method("Fly", &NumberText::Fly);
}

void NumberText::OnCreate() {
    canvas = GetComponent<engine::CanvasGroup>();
    startPosY = transform().position().y;
}

void NumberText::OnEnable() {
    // A pooled number starts clean whatever its previous use left.
    flyUpDistance = 1;
    if (numtext) numtext->color = engine::Color::White();
    startPosY = transform().position().y;
    if (canvas) canvas->alpha = 1;
}

void NumberText::SetText(const std::string& v) {
    if (numtext) numtext->text = v;
}

void NumberText::SetColor(engine::Color color) {
    if (numtext) numtext->color = color;
}

void NumberText::FlyAnimation() {
    // The callback runs 0.6 s later, so it keeps a reference it can test instead of using the
    // component directly. The end point is fixed here from the current position: a start at y 2
    // ends at 3.2.
    engine::Ref<engine::SceneObject> self(&gameObject());
    engine::Tweens::Move(transform(), transform().position() + engine::Vec3(0, 1.2f, 0), 0.6f)
        .SetEase(engine::Ease::OutExpo)
        .OnComplete([self] {
            if (self) ObjectPoolManager::instance().RemoveGameObject(G::NUMBER_POOL_NAME, self.Get());
        });
}

}  // namespace game
