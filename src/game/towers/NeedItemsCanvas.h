#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace game {

/// The small panel above a tower under construction: the wood and stone still missing.
class NeedItemsCanvas : public engine::Component {
    ENGINE_COMPONENT(NeedItemsCanvas, engine::Component)
public:
    engine::Color enoughColor{1, 1, 1, 1};
    engine::Color notEnoughColor{1, 0.3f, 0.25f, 1};
    engine::Ref<engine::Text> needWoodText;
    engine::Ref<engine::Text> needStoneText;
    engine::Ref<engine::SceneObject> woodshow;
    engine::Ref<engine::SceneObject> stoneshow;

    void UpdateWood(int count);
    void UpdateStone(int count);
    /// Colours the number with enoughColor when the character carries some, notEnoughColor when not.
    void UpdateWoodTextColor(bool isEnough);
    void UpdateStoneTextColor(bool isEnough);
    /// A row for a material the tower does not need stays hidden.
    void ShowRows(bool wood, bool stone);
    void Hide();
};

}  // namespace game
