#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class PlayerControl;

/// On the root of each level section: initialises the level and its character, and starts it.
class LevelControl : public engine::Component {
    ENGINE_COMPONENT(LevelControl, engine::Component)
public:
    /// Wood figure of the level, handed to the character.
    int needWood = 0;
    /// Size of each wave.
    std::vector<int> enermyWaveList;
    /// Towers built and standing, in order of completion; shared with the spawners.
    std::shared_ptr<std::vector<engine::Ref<engine::SceneObject>>> towerList =
        std::make_shared<std::vector<engine::Ref<engine::SceneObject>>>();
    int levelEnermyCount = 0;
    int killEnermyCount = 0;
    int currentKillWaveCount = 0;
    int currentWave = 0;
    /// The section's character.
    engine::Ref<PlayerControl> player;

    void OnCreate() override;
    void OnEnable() override;

    void GameInit();
    void GameStart();
    /// Replaces the foundation by the tower template "Towers/Tower" + id.
    void CreateTower(int id, engine::SceneObject* foundation);
    /// A tower was completed: enemies may attack it from now on.
    void TowerBuildingSuccess(engine::SceneObject* tower);
    /// A tower was destroyed.
    void TowerBuildingBrocken(engine::SceneObject* tower);
    /// Moves the main camera `diastnce` along its forward over `delay` seconds.
    engine::Routine SetCameraZPos(float diastnce, float delay);
};

}  // namespace game
