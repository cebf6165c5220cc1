/*
 * Runs one level section, from its reset on enable to the win. GameStart starts the enemy spawners
 * and adds up their enemies per wave and in total; EnermyDie then counts deaths against those sums
 * to move to the next wave and, after the last enemy, to schedule the result. Towers built or
 * broken change one shared list that is passed to the spawners, and the first and last tower also
 * shift the camera. GameInit must run before GameStart, because it creates that list and clears
 * the counters and the started flag.
 */
#include "game/flow/LevelControl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/SceneLoader.h"
#include "engine/render/Camera.h"
#include "game/enemies/EnermySpawner.h"
#include "game/enemies/TargetShip.h"
#include "game/flow/GameManager.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"
#include "game/resources/DropItemBase.h"
#include "game/towers/Tower.h"
#include "game/data/AudioManager.h"

namespace game {

ENGINE_REGISTER_COMPONENT(LevelControl) {
    b.Field("needWood", &LevelControl::needWood);
    b.Field("enermySpawnerList", &LevelControl::enermySpawnerList);
    b.Method("Result", &LevelControl::Result);
}

namespace {

// Gives null when the manager, its play UI or the progress bar is absent, so callers have to
// check.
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
    if (AudioManager* a = AudioManager::instance.Get()) a->WaveCleared();
    // Each enable makes a new list, which GameStart hands to the spawners.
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
        // The player and the tower list are handed over before SpawnerStart, so that the spawner
        // has both when it starts.
        s->bufferPlayer = player;
        s->UpdateTowerMessage(towerList);
        s->SpawnerStart();
        levelEnermyCount += s->allEnermys;
        // The level has as many waves as its longest spawner: spawners with 3 and 5 groups make 5
        // waves. The loop below therefore also asks the shorter one for waves beyond its own
        // groups.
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
        // NextWave increments before it does anything else, so starting from -1 makes it begin
        // with wave 0.
        currentWave = -1;
        NextWave();
    }
}

// Starts the next group on the spawners and repeats while the wave reached is empty, since no
// death would ever end such a wave. With sizes 3, 0, 2 the third death moves from wave 0 through 1
// to 2. After the last wave currentWave equals the wave count, which EnermyDie checks before
// indexing.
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
    if (currentWave < waves && currentKillWaveCount >= enermyWaveList[static_cast<size_t>(currentWave)]) {
        if (AudioManager* a = AudioManager::instance.Get()) a->WaveCleared();
        NextWave();
    }
    // Goes on only when the whole level's enemies are dead. A total of zero does not count as a
    // win, and neither does a game that is already over.
    if (isLevelWon || levelEnermyCount <= 0 || killEnermyCount < levelEnermyCount) return;
    GameManager* gm = GameManager::instance.Get();
    if (gm && gm->gp == GamePhase::GameOver) return;
    // A dead character is past winning, even before its loss is shown.
    if (PlayerControl* p = player.Get(); p && p->isDie) return;
    // Set before the result is scheduled, so that a further death cannot schedule it again.
    isLevelWon = true;
    for (const auto& ref : enermySpawnerList)
        if (EnermySpawner* s = ref.Get()) s->Over();
    engine::Transform* to = player ? player->woodFlyPos.Get() : nullptr;
    // Heath and coins still lying about are collected for the player, as nobody will walk over to
    // them after the win.
    for (const char* tag : {"Heath", "Coin"}) {
        std::vector<engine::SceneObject*> lying;
        engine::MainLoop::Current().FindAllWithTag(tag, lying);
        for (engine::SceneObject* o : lying)
            if (DropItemBase* d = o->GetComponent<DropItemBase>()) d->ForcePickUp(to);
    }
    // The method is given by name, so this string must match the one registered above. If a loss
    // is shown within this second, it stands, because ShowResult accepts only the first call.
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
    // The choice panel can outlive its foundation (HideTowerUI clears it): then there is nothing to replace.
    if (!foundation) return;
    const std::string path = "Towers/Tower" + std::to_string(id);
    engine::SceneObject* tower = engine::Instantiate(path, &transform());
    if (!tower) return;  // the foundation stays, so the character can choose again
    Tower* t = tower->GetComponent<Tower>();
    // The values are checked before the foundation is touched, so a refused template leaves it in
    // place for another choice.
    const std::string problem = t ? Tower::CheckValues(*t) : std::string("no Tower component on the root");
    if (!problem.empty()) {
        engine::Log::Error("tower template \"{}\" refused: {}", path, problem);
        tower->SetActive(false);
        engine::Destroy(tower);
        return;
    }
    // The foundation is hidden rather than destroyed; its transform is still needed for the
    // tower's placement and is passed on to InitValue.
    foundation->SetActive(false);
    tower->transform().SetPosition(foundation->transform().position());
    tower->transform().SetEulerAngles(foundation->transform().eulerAngles());
    t->InitValue(&foundation->transform(), player.Get());
}

void LevelControl::TowerBuildingSuccess(engine::SceneObject* tower) {
    if (!tower) return;
    // Tested before the tower is added, so only the first one pulls the camera back by 4 units.
    if (towerList->empty()) StartRoutine(SetCameraZPos(-4, 1.5f));
    towerList->emplace_back(tower);
    SendTowerMessege();
}

void LevelControl::TowerBuildingBrocken(engine::SceneObject* tower) {
    auto& list = *towerList;
    const auto before = list.size();
    // Also drops entries whose object no longer exists, so the spawners are not handed dead
    // references.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [tower](const engine::Ref<engine::SceneObject>& r) { return !r || r.Get() == tower; }),
               list.end());
    // Only a tower that stood moves the camera back.
    if (list.size() != before && list.empty()) StartRoutine(SetCameraZPos(4, 1.5f));
    SendTowerMessege();
}

// Moves the camera along its own view direction by a share of the distance each frame: for -4 over
// 1.5 s, a 0.03 s frame gives a step of -0.08. Steps are added to the current position, so a move
// back that overlaps a move forward adds to it instead of overwriting it.
engine::Routine LevelControl::SetCameraZPos(float diastnce, float delay) {
    float timer = 0;
    while (timer < delay) {
        const float dt = engine::Time::deltaTime;
        timer += dt;
        if (engine::Camera* cam = engine::Camera::main()) {
            engine::Transform& c = cam->transform();
            c.SetPosition(c.position() + c.forward() * diastnce * (dt / delay));
        }
        // Recorded after each step, so that the player's stored offset follows the shifted camera.
        if (PlayerControl* p = player.Get()) p->RecordCameraOffset();
        co_await engine::WaitEndOfFrame();
    }
    if (PlayerControl* p = player.Get()) p->RecordCameraOffset();
}

}  // namespace game
