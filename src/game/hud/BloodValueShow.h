#pragma once
#include "engine/core/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

/// The health bar of an enemy or a tower.
class BloodValueShow : public engine::Component {
    ENGINE_COMPONENT(BloodValueShow, engine::Component)
public:
    engine::Ref<engine::Image> bloodImg;
    engine::Ref<engine::Text> bloodtext;

    void OnStart() override;
    void Show();
    void Hide();
    void UpdateBlood(float curProgress);
    /// Shows `currentHp` and moves the fill toward currentHp / allHp (unchanged when allHp is 0).
    void UpdateBlood(int allHp, int currentHp);
};

}  // namespace game
