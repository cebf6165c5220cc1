#include "app/StateSampler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/io/StoredSettings.h"
#include "game/beasts/BeastBase.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/flow/LevelControl.h"
#include "game/hud/ResultUI.h"
#include "game/player/PlayerControl.h"

namespace app {
namespace {
double Tenth(float v) { return std::round(v * 10.0) / 10.0; }
}  // namespace

nlohmann::json StateSampler::Sample(engine::MainLoop& loop) {
    using namespace game;
    nlohmann::json s = nlohmann::json::object();
    s["scene"] = loop.sceneName();
    s["money"] = G::dc.GetMoney();
    GameManager* gm = GameManager::instance.Get();
    if (gm && !gm->runtime().started) {
        // The scene has just been made: its manager reads the stored level when it starts, later in the frame.
        s["level"] = std::max(1, engine::StoredSettings::Get().GetInt(G::LEVEL, 1));
    } else if (gm) {
        s["phase"] = static_cast<int>(gm->gp);
        s["level"] = gm->curLevel;
        s["section"] = gm->datalevel;
        if (ResultUI* r = gm->resultUI.Get()) {
            const bool won = r->successPanel && r->successPanel->activeInHierarchy();
            const bool lost = r->failPanel && r->failPanel->activeInHierarchy();
            if (won || lost) {
                s["result"] = won ? "success" : "fail";
                s["reward"] = r->reward;
            }
        }
    }
    LevelControl* level = GameScene::instance ? GameScene::instance->level.Get() : nullptr;
    if (level) {
        s["wave"] = level->currentWave;
        s["waves"] = static_cast<int>(level->enermyWaveList.size());
        s["kills"] = level->killEnermyCount;
        s["enemies"] = level->levelEnermyCount;
        int towers = 0;
        if (level->towerList)
            for (const auto& t : *level->towerList) towers += t ? 1 : 0;
        s["towers"] = towers;
    }
    // Released and not yet dead: a fallen enemy stays tagged while it sinks away.
    s["alive"] = level ? level->AliveEnermyCount() : 0;
    PlayerControl* p = level ? level->player.Get() : nullptr;
    if (p && p->isActiveAndEnabled()) {
        s["hp"] = p->currentHP;
        s["wood"] = static_cast<int>(p->woodList.size());
        s["stone"] = static_cast<int>(p->stoneList.size());
        s["rage"] = p->currentRage;
        s["skill"] = p->isReleaseRage;
        const engine::Vec3 pos = p->transform().position();
        s["x"] = Tenth(pos.x);
        s["z"] = Tenth(pos.z);
    }
    // The level's first beast: its animation state, whether a net holds it or it chases, where it is.
    std::vector<BeastBase*> beasts;
    loop.FindObjectsOfType(beasts);
    if (!beasts.empty()) {
        const BeastBase* b = beasts.front();
        s["beast"] = static_cast<int>(b->currentStatus);
        s["caught"] = b->isInTrap;
        s["chase"] = b->isFind;
        const engine::Vec3 pos = b->transform().position();
        s["bx"] = Tenth(pos.x);
        s["bz"] = Tenth(pos.z);
    }
    return s;
}

}  // namespace app
