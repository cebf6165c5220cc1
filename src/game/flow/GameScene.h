#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class NavGridArea;
class SceneObject;
}  // namespace engine

namespace game {

class LevelControl;

/// The play scene's list of level sections; builds the named pools whenever it is enabled.
class GameScene : public engine::Component {
    ENGINE_COMPONENT(GameScene, engine::Component)
public:
    static inline engine::Ref<GameScene> instance;

    /// Level sections in level order; section k is entry k - 1.
    std::vector<engine::Ref<engine::SceneObject>> levels;
    /// Tree pool names, one per tree kind of the game data, in its order.
    std::vector<std::string> treePoolList;
    /// The active section's level control.
    engine::Ref<LevelControl> level;
    engine::Ref<engine::NavGridArea> pathGraph;

    void OnCreate() override;
    void OnEnable() override;

    /// Activates section `value` (1-based) and takes its level control.
    void CreateScene(int value);
    void InitObjPool();
    /// Rescans the path-finding graph now.
    void UpdatePathGraph();
    void GameStart();
    void CreateTower(int id, engine::SceneObject* foundation);
};

}  // namespace game
