#pragma once
// A small level for enemies: camera, ground, path grid, HUD with the wave bar and the result panel,
// the game manager and pools, a level section with its character, and spawners made in code. Templates
// come from the fixture assets beside this file, whose clips raise their events at known times.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"
#include "engine/nav/NavGridArea.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Text.h"
#include "game/enemies/EnermyBase.h"
#include "game/enemies/EnermySpawner.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/flow/LevelControl.h"
#include "game/hud/NumberText.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ResultUI.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/towers/Tower.h"
#include "engine/physics/BoxCollider.h"
#include "support/TestWorld.h"

namespace enemytest {

using engine::SceneObject;
using engine::Vec3;
using game::EnermyType;

constexpr EnermyType M = EnermyType::MeleeMonKey;
constexpr EnermyType G = EnermyType::MeleeGorilla;
constexpr EnermyType R = EnermyType::RangeMonkey;

class EnemyScene {
public:
    explicit EnemyScene(uint64_t seed = 1) {
        engine::Context::Get().Reset();
        engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/tests/game/enemies/fixtures/assets");
        world = std::make_unique<engine::test::TestWorld>(60, seed);

        gm = world->Create("GameManager")->AddComponent<game::GameManager>();
        gs = world->Create("GameScene")->AddComponent<game::GameScene>();

        SceneObject* camObj = world->Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->transform().SetPosition(Vec3(0, 12, -10));
        camObj->transform().SetEulerAngles(Vec3(45, 0, 0));
        cam = camObj->AddComponent<engine::Camera>();

        SceneObject* ground = world->Create("Ground");
        ground->SetTag("Terrain");
        ground->transform().SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->size = Vec3(60, 1, 60);

        auto* grid = world->Create("PathGraph")->AddComponent<engine::NavGridArea>();
        grid->width = 60;
        grid->depth = 60;
        grid->cellSize = 0.5f;

        SceneObject* canvas = world->Create("Canvas");
        hud = canvas->AddComponent<game::PlayUI>();
        SceneObject* result = world->Create("Result", &canvas->transform());
        resultUI = result->AddComponent<game::ResultUI>();
        resultUI->successPanel = world->Create("Success", &result->transform(), false);
        resultUI->failPanel = world->Create("Fail", &result->transform(), false);
        gm->playUI = hud;
        gm->resultUI = resultUI;

        section = world->Create("Level1", nullptr, false);
        gs->levels.emplace_back(section);
        level = section->AddComponent<game::LevelControl>();
        SceneObject* p = engine::Instantiate("Player/Player", Vec3(0, 0, 0), engine::Quat(1, 0, 0, 0), &section->transform());
        EXPECT_NE(p, nullptr);
        player = p ? p->GetComponent<game::PlayerControl>() : nullptr;
    }
    ~EnemyScene() {
        world.reset();
        engine::Context::Get().Reset();
    }

    /// A spawner at `pos` in the section with these groups; it starts with the level.
    game::EnermySpawner* AddSpawner(Vec3 pos, std::vector<std::vector<EnermyType>> groups, float startDelay = 10,
                                    float groupDelay = 5, float speed = 1) {
        SceneObject* o = world->Create("Spawner" + std::to_string(level->enermySpawnerList.size()), &section->transform());
        o->transform().SetPosition(pos);
        auto* s = o->AddComponent<game::EnermySpawner>();
        for (auto& g : groups) s->enermyGroupList.push_back({g});
        s->startDelay = startDelay;
        s->enermyGroupDelay = groupDelay;
        s->enermySpawnerSpeed = speed;
        level->enermySpawnerList.emplace_back(s);
        return s;
    }

    /// A complete tower standing at `pos` with a body the size of the game's; `listed` reports it built.
    game::Tower* AddTower(Vec3 pos, bool listed = true, int hp = 100) {
        SceneObject* o = world->Create("Tower", &section->transform());
        o->transform().SetPosition(pos);
        SceneObject* body = world->Create("Body", &o->transform());
        body->SetTag("Tower");
        auto* box = body->AddComponent<engine::BoxCollider>();
        box->size = Vec3(1.3f, 3.3f, 1.3f);
        box->center = Vec3(0, 1.65f, 0);
        auto* t = o->AddComponent<game::Tower>();
        t->HP = hp;
        t->isBuilding = true;
        world->Frame();
        if (listed) level->TowerBuildingSuccess(o);
        return t;
    }

    /// Opens the section (the manager's first frame does) and starts the level as the start move ends.
    void Open() {
        world->Frame();
        ASSERT_TRUE(section->activeSelf());
    }
    void StartLevel() {
        Open();
        gm->gp = game::GamePhase::Start;
        level->GameStart();
    }

    /// Every enemy component in the level now (dead ones too, while they lie there).
    std::vector<game::EnermyBase*> Enemies() const {
        std::vector<game::EnermyBase*> all;
        world->loop().FindObjectsOfType(all);
        return all;
    }
    std::vector<game::EnermyBase*> Alive() const {
        std::vector<game::EnermyBase*> out;
        for (auto* e : Enemies())
            if (!e->isDie) out.push_back(e);
        return out;
    }
    /// Kills every living enemy at once, by the character's hand.
    int KillAlive() {
        int n = 0;
        for (auto* e : Alive()) {
            e->Harm(1000, &player->transform(), game::TargetType::Player);
            ++n;
        }
        return n;
    }
    /// Runs frames until `pred` holds or `seconds` pass; returns the time it took (or -1).
    template <typename Pred>
    double RunUntil(Pred pred, double seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            if (pred()) return i / 60.0;
            world->Frame();
        }
        return pred() ? seconds : -1;
    }

    bool Won() const { return resultUI->successPanel->activeSelf(); }
    bool Lost() const { return resultUI->failPanel->activeSelf(); }

    std::unique_ptr<engine::test::TestWorld> world;
    game::GameManager* gm = nullptr;
    game::GameScene* gs = nullptr;
    game::PlayUI* hud = nullptr;
    game::ResultUI* resultUI = nullptr;
    engine::Camera* cam = nullptr;
    SceneObject* section = nullptr;
    game::LevelControl* level = nullptr;
    game::PlayerControl* player = nullptr;
};

}  // namespace enemytest
