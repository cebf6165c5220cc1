#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

/// Data of one flying reward coin; the game manager's coin flight reads and writes it.
class FlyCoin final : public engine::Component {
    ENGINE_COMPONENT(FlyCoin, engine::Component)
public:
    engine::Vec3 startPos{0, 0, 0};
    /// Spread of the start point around the reward text, in pixels.
    float range = 100;
};

}  // namespace game
