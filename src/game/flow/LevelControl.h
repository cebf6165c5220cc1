#pragma once
#include <memory>
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class SceneObject;
}

namespace game {

class EnermySpawner;
class PlayerControl;

/// On the root of each level section: initialises the level and its character, and starts it.
class LevelControl : public engine::Component {
    ENGINE_COMPONENT(LevelControl, engine::Component)
public:
    /// Wood figure of the level, handed to the character.
    int needWood = 0;
    /// The level's spawners.
    std::vector<engine::Ref<EnermySpawner>> enermySpawnerList;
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

    /// The level was won by kills; its result follows.
    bool isLevelWon = false;

    void OnCreate() override;
    void OnEnable() override;

    void GameInit();
    /// Starts the spawners and sizes the waves; once per level.
    void GameStart();
    /// One enemy of the level died.
    void EnermyDie();
    /// The delayed end of a level won by kills.
    void Result();
    /// Enemies released and not yet dead, over all spawners.
    int AliveEnermyCount() const;
    /// Replaces the foundation by the tower template "Towers/Tower" + id.
    void CreateTower(int id, engine::SceneObject* foundation);
    /// A tower was completed: enemies may attack it from now on.
    void TowerBuildingSuccess(engine::SceneObject* tower);
    /// A tower was destroyed.
    void TowerBuildingBrocken(engine::SceneObject* tower);
    /// Moves the main camera `diastnce` along its forward over `delay` seconds.
    engine::Routine SetCameraZPos(float diastnce, float delay);
    /// Gives every spawner the shared tower list.
    void SendTowerMessege();

private:
    /// Moves to the next wave and past the empty ones, signalling every spawner for each.
    void NextWave();
    bool gameStarted_ = false;
};

}  // namespace game
