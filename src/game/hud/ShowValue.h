#pragma once
#include "engine/core/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

/// The character's health bar with its number, and a rage fill.
class ShowValue : public engine::Component {
    ENGINE_COMPONENT(ShowValue, engine::Component)
public:
    engine::Ref<engine::Image> blood;
    engine::Ref<engine::Image> rage;
    engine::Ref<engine::Text> bloodText;
    float bloodValue = 0;
    float rageValue = 0;

    void Show();
    void Hide();
    void UpdateBlood(float curProgress, int currentBlood);
    void UpdateRage(float curProgress);
    void SetRageValue(float value);
};

}  // namespace game
