#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

/// Hands out the HUD's off-screen indicator widgets, one per caller, in list order.
class EnermySpawnerUI : public engine::Component {
    ENGINE_COMPONENT(EnermySpawnerUI, engine::Component)
public:
    std::vector<engine::Ref<engine::SceneObject>> PosUIList;
    int current = 0;

    /// The next widget; none once the list is used up.
    engine::SceneObject* CurPosUI();
};

}  // namespace game
