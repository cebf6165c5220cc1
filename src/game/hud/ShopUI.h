#pragma once
#include "engine/core/Component.h"

namespace engine {
class Text;
}

namespace game {

/// The shop screen: shows the money and leads back to the play scene.
class ShopUI : public engine::Component {
    ENGINE_COMPONENT(ShopUI, engine::Component)
public:
    engine::Ref<engine::Text> moneyText;

    void OnStart() override;
    /// Tap sound, then the play scene.
    void BackToPlay();
};

}  // namespace game
