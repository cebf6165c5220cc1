#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

class PlayerControl;

/// The axe on the character's model; its contacts do nothing by themselves.
class Axe final : public engine::Component {
    ENGINE_COMPONENT(Axe, engine::Component)
public:
    engine::Ref<PlayerControl> control;

    void OnStart() override;
};

}  // namespace game
