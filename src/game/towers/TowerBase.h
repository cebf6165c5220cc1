#pragma once
#include "engine/core/Component.h"

namespace game {

/// Marks the part of a tower model that stands on the ground; it carries no behaviour.
class TowerBase : public engine::Component {
    ENGINE_COMPONENT(TowerBase, engine::Component)
};

}  // namespace game
