#include "game/flow/LevelControl.h"

#include <algorithm>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "game/enemies/EnermySpawner.h"
#include "game/enemies/TargetShip.h"
#include "game/flow/GameManager.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"
#include "game/resources/DropItemBase.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelControl) {
    b.Field("needWood", &LevelControl::needWood);
    b.Field("enermySpawnerList", &LevelControl::enermySpawnerList);
    b.Method("Result", &LevelControl::Result);
}

namespace {

EnermyProgress* Progress() {
    GameManager* gm = GameManager::instance.Get();
    PlayUI* ui = gm ? gm->playUI.Get() : nullptr;
    return ui ? ui->progress.Get() : nullptr;
}

}  // namespace

void LevelControl::OnCreate() { player = gameObject().GetComponentInChildren<PlayerControl>(true); }

void LevelControl::OnEnable() { GameInit(); }

void LevelControl::GameInit() {
    if (player) player->InitValue(needWood);
    // Before the ship's first frame, so the requirement takes part in its stage thresholds.
    if (TargetShip* ship = gameObject().GetComponentInChildren<TargetShip>(true)) ship->InitValue(needWood);
    levelEnermyCount = killEnermyCount = currentKillWaveCount = currentWave = 0;
    isLevelWon = false;
    gameStarted_ = false;
    towerList = std::make_shared<std::vector<engine::Ref<engine::SceneObject>>>();
}

void LevelControl::GameStart() {
    // A second start would double the totals and the release routines.
    if (gameStarted_) return;
    gameStarted_ = true;
    if (player) player->GameStart();
    if (TargetShip* ship = gameObject().GetComponentInChildren<TargetShip>(true)) ship->GameStart();
    enermyWaveList.clear();
    int waves = 0;
    for (const auto& ref : enermySpawnerList) {
        EnermySpawner* s = ref.Get();
        if (!s) continue;
        s->bufferPlayer = player;
        s->SpawnerStart();
        levelEnermyCount += s->allEnermys;
        waves = std::max(waves, s->GetSpawnerCount());
    }
    EnermyProgress* progress = Progress();
    if (progress) progress->InitProgressCount(waves);
    for (int k = 0; k < waves; ++k) {
        int size = 0;
        for (const auto& ref : enermySpawnerList)
            if (EnermySpawner* s = ref.Get()) size += s->GetWaveCount(k);
        enermyWaveList.push_back(size);
        if (progress) progress->AddPart(size);
    }
    // A first wave without enemies is cleared at once.
    if (!enermyWaveList.empty() && enermyWaveList[0] == 0) {
        currentWave = -1;
        NextWave();
    }
}

void LevelControl::NextWave() {
    const int waves = static_cast<int>(enermyWaveList.size());
    do {
        ++currentWave;
        currentKillWaveCount = 0;
        for (const auto& ref : enermySpawnerList)
            if (EnermySpawner* s = ref.Get()) s->StartNextGroup();
    } while (currentWave < waves && enermyWaveList[static_cast<size_t>(currentWave)] == 0);
}

void LevelControl::EnermyDie() {
    ++killEnermyCount;
    ++currentKillWaveCount;
    const int waves = static_cast<int>(enermyWaveList.size());
    if (EnermyProgress* progress = Progress(); progress && currentWave < waves)
        progress->UpdateProgressPart(currentWave, currentKillWaveCount);
    if (currentWave < waves && currentKillWaveCount >= enermyWaveList[static_cast<size_t>(currentWave)]) NextWave();
    if (isLevelWon || levelEnermyCount <= 0 || killEnermyCount < levelEnermyCount) return;
    GameManager* gm = GameManager::instance.Get();
    if (gm && gm->gp == GamePhase::GameOver) return;
    // A dead character is past winning, even before its loss is shown.
    if (PlayerControl* p = player.Get(); p && p->isDie) return;
    isLevelWon = true;
    for (const auto& ref : enermySpawnerList)
        if (EnermySpawner* s = ref.Get()) s->Over();
    engine::Transform* to = player ? player->woodFlyPos.Get() : nullptr;
    for (const char* tag : {"Heath", "Coin"}) {
        std::vector<engine::SceneObject*> lying;
        engine::MainLoop::Current().FindAllWithTag(tag, lying);
        for (engine::SceneObject* o : lying)
            if (DropItemBase* d = o->GetComponent<DropItemBase>()) d->ForcePickUp(to);
    }
    CallLater("Result", 1.0f);
}

void LevelControl::Result() {
    if (player) player->Over();
    if (GameManager* gm = GameManager::instance.Get()) gm->ShowResult(true);
}

int LevelControl::AliveEnermyCount() const {
    int n = 0;
    for (const auto& ref : enermySpawnerList)
        if (const EnermySpawner* s = ref.Get()) n += s->AliveCount();
    return n;
}

void LevelControl::SendTowerMessege() {
    for (const auto& ref : enermySpawnerList)
        if (EnermySpawner* s = ref.Get()) s->UpdateTowerMessage(towerList);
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
