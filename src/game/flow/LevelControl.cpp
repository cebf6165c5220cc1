#include "game/flow/LevelControl.h"

#include "engine/core/SceneObject.h"
#include "engine/io/SceneLoader.h"
#include "game/enemies/TargetShip.h"
#include "game/player/PlayerControl.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelControl) { b.Field("needWood", &LevelControl::needWood); }

void LevelControl::OnCreate() { player = gameObject().GetComponentInChildren<PlayerControl>(true); }

void LevelControl::OnEnable() { GameInit(); }

void LevelControl::GameInit() {
    if (player) player->InitValue(needWood);
    // Before the ship's first frame, so the requirement takes part in its stage thresholds.
    if (TargetShip* ship = gameObject().GetComponentInChildren<TargetShip>(true)) ship->InitValue(needWood);
    levelEnermyCount = killEnermyCount = currentKillWaveCount = currentWave = 0;
    towerList = std::make_shared<std::vector<engine::Ref<engine::SceneObject>>>();
}

void LevelControl::GameStart() {
    if (player) player->GameStart();
    if (TargetShip* ship = gameObject().GetComponentInChildren<TargetShip>(true)) ship->GameStart();
    enermyWaveList.clear();
}

void LevelControl::CreateTower(int id, engine::SceneObject* foundation) {
    if (!foundation) return;
    foundation->SetActive(false);
    engine::SceneObject* tower = engine::Instantiate("Towers/Tower" + std::to_string(id), &transform());
    if (!tower) return;
    tower->transform().SetPosition(foundation->transform().position());
    tower->transform().SetEulerAngles(foundation->transform().eulerAngles());
}

}  // namespace game
