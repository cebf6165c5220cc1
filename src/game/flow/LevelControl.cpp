#include "game/flow/LevelControl.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "game/player/PlayerControl.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelControl) { b.Field("needWood", &LevelControl::needWood); }

void LevelControl::OnCreate() { player = gameObject().GetComponentInChildren<PlayerControl>(true); }

void LevelControl::OnEnable() { GameInit(); }

void LevelControl::GameInit() {
    if (player) player->InitValue(needWood);
    levelEnermyCount = killEnermyCount = currentKillWaveCount = currentWave = 0;
    towerList = std::make_shared<std::vector<engine::Ref<engine::SceneObject>>>();
}

void LevelControl::GameStart() {
    if (player) player->GameStart();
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
