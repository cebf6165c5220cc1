#include "game/flow/LevelControl.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "engine/render/Camera.h"
#include "game/enemies/TargetShip.h"
#include "game/player/PlayerControl.h"
#include "game/towers/Tower.h"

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
    // The choice panel can outlive its foundation (HideTowerUI clears it): then there is nothing to replace.
    if (!foundation) return;
    const std::string path = "Towers/Tower" + std::to_string(id);
    engine::SceneObject* tower = engine::Instantiate(path, &transform());
    if (!tower) return;  // the foundation stays, so the character can choose again
    Tower* t = tower->GetComponent<Tower>();
    const std::string problem = t ? Tower::CheckValues(*t) : std::string("no Tower component on the root");
    if (!problem.empty()) {
        engine::Log::Error("tower template \"{}\" refused: {}", path, problem);
        tower->SetActive(false);
        engine::Destroy(tower);
        return;
    }
    foundation->SetActive(false);
    tower->transform().SetPosition(foundation->transform().position());
    tower->transform().SetEulerAngles(foundation->transform().eulerAngles());
    t->InitValue(&foundation->transform(), player.Get());
}

void LevelControl::TowerBuildingSuccess(engine::SceneObject* tower) {
    if (!tower) return;
    if (towerList->empty()) StartRoutine(SetCameraZPos(-4, 1.5f));
    towerList->emplace_back(tower);
}

void LevelControl::TowerBuildingBrocken(engine::SceneObject* tower) {
    auto& list = *towerList;
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [tower](const engine::Ref<engine::SceneObject>& r) { return !r || r.Get() == tower; }),
               list.end());
    // Only a tower that stood moves the camera back.
    if (list.size() != before && list.empty()) StartRoutine(SetCameraZPos(4, 1.5f));
}

engine::Routine LevelControl::SetCameraZPos(float diastnce, float delay) {
    float timer = 0;
    while (timer < delay) {
        const float dt = engine::Time::deltaTime;
        timer += dt;
        if (engine::Camera* cam = engine::Camera::main()) {
            engine::Transform& c = cam->transform();
            c.SetPosition(c.position() + c.forward() * diastnce * (dt / delay));
        }
        if (PlayerControl* p = player.Get()) p->RecordCameraOffset();
        co_await engine::WaitEndOfFrame();
    }
    if (PlayerControl* p = player.Get()) p->RecordCameraOffset();
}

}  // namespace game
