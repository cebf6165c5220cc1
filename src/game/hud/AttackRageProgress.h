#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine

namespace game {

/// The HUD rage bar: shows the rage fraction for a while after each change, and its release look
/// while the skill runs.
class AttackRageProgress final : public engine::Component {
    ENGINE_COMPONENT(AttackRageProgress, engine::Component)
public:
    engine::Ref<engine::Image> rageImg;
    /// The bar's sprite while the skill runs.
    std::string relaseRage;
    /// And its colour then; the normal colour is taken at start.
    engine::Color relaseColor{1, 0.25f, 0.1f, 1};
    /// Pops up when the skill is released.
    engine::Ref<engine::SceneObject> skillTitle;
    /// The bar's normal sprite, taken at start.
    std::string start;
    float timer = 0;
    /// The bar hides after this long without an update.
    float duration = 1.5f;

    void OnStart() override;
    void OnFrame() override;

    void Show();
    void Hide();
    void UpdateRage(float curProgress);
    void RelaseRage();
    void StopRelase();

private:
    engine::Routine ShowProgress(engine::Ref<engine::Image> img, float value);
    engine::Color startColor_{1, 1, 1, 1};
};

}  // namespace game
