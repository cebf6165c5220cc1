/*
 * Drives the game scene and its levels through FlowScene, which builds a fresh world for each
 * test. The scene tests read the pools back by name from the shared ObjectPoolManager, then switch
 * the scene off and on to see which settings are written again. The level tests prepare a section
 * first, run a frame so the scene takes it up, and only then start play or choose a tower.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/hud/ShowValue.h"
#include "game/player/PlayerControl.h"
#include "FlowScene.h"

using engine::SceneObject;
using engine::Vec3;
using flowtest::FlowScene;
using game::G;
using game::ObjectPool;
using game::ObjectPoolManager;

TEST(GameScene, BuildsThePoolTableFromTheGameData) {
    FlowScene s;
    ObjectPoolManager& m = ObjectPoolManager::instance();
    struct Row {
        std::string name, prefab;
        int maxCount;
    };
    // Prefab paths are compared as exact strings, letter case included, so "items/Arrow" must stay
    // lower case here as long as the table has it so.
    const std::vector<Row> rows = {
        {"TreePool_TreeMid", "Items/Tree/TreeMid", 10}, {"WoodPool_TreeMidWood", "Items/TreeMidWood", 10},
        {"number_pool", "NumCanvas", 10},              {"StonePool", "Items/stone", 10},
        {"HeathPool", "Items/Heath", 5},               {"CoinPool", "Items/Coin", 10},
        {"PickWoodPool", "Items/Wood", 50},            {"ThrowStonePool", "Items/LaunchStone", 10},
        {"ShellPool", "Items/MortarShell", 10},        {"ArrowPool", "items/Arrow", 10},
    };
    for (const Row& r : rows) {
        ObjectPool* p = m.FindPool(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->Prefab(), r.prefab) << r.name;
        EXPECT_EQ(p->maxCount, r.maxCount) << r.name;
        EXPECT_EQ(p->poolName, r.name);
    }
    // Every row was found above and the names are distinct, so equal sizes mean the table holds no
    // further pool.
    EXPECT_EQ(m.namePoolDict.size(), rows.size());
    // FindPool returns the base type; the casts prove that these pools were created as their own
    // subclasses.
    EXPECT_NE(dynamic_cast<game::TreePool*>(m.FindPool("TreePool_TreeMid")), nullptr);
    EXPECT_NE(dynamic_cast<game::HeathPool*>(m.FindPool("HeathPool")), nullptr);
    EXPECT_NE(dynamic_cast<game::NumberPool*>(m.FindPool("number_pool")), nullptr);
    EXPECT_EQ(s.gs->treePoolList, std::vector<std::string>{"TreePool_TreeMid"});
    // Trees are created under the scene's own object.
    EXPECT_EQ(m.FindPool("TreePool_TreeMid")->parent.Get(), &s.gs->transform());

    // "HeathPool" keeps at most 6 idle pickups.
    std::vector<SceneObject*> packs;
    // The limit is passed by one before an object is refused: with maxCount 5 the sixth pack is
    // still queued, and the seventh, packs[6], is destroyed.
    for (int i = 0; i < 7; ++i) packs.push_back(s.world->Create("pack"));
    for (SceneObject* p : packs) m.RemoveGameObject(G::HEATHPOOL, p);
    EXPECT_EQ(m.FindPool(G::HEATHPOOL)->objQueue.size(), 6u);
    EXPECT_FALSE(packs[6]->IsAlive());
}

TEST(GameScene, PoolsFoundAgainOnTheNextEnableGetTheirSettingsBack) {
    FlowScene s;
    ObjectPoolManager& m = ObjectPoolManager::instance();
    m.FindPool(G::HEATHPOOL)->ResetMaxCount(99);
    m.FindPool(G::HEATHPOOL)->SetPrefab("Other");
    m.FindPool(G::NUMBER_POOL_NAME)->ResetMaxCount(99);
    // Kept to show that enabling again reuses the same pool object and rewrites its settings: 99
    // goes back to 5, "Other" to "Items/Heath".
    ObjectPool* heath = m.FindPool(G::HEATHPOOL);
    s.gs->SetEnabled(false);
    s.gs->SetEnabled(true);
    EXPECT_EQ(m.FindPool(G::HEATHPOOL), heath);
    EXPECT_EQ(heath->maxCount, 5);
    EXPECT_EQ(heath->Prefab(), "Items/Heath");
    EXPECT_EQ(m.FindPool(G::NUMBER_POOL_NAME)->maxCount, 99);  // a default row writes no count
    // The second enable must not list the tree pool twice.
    EXPECT_EQ(s.gs->treePoolList.size(), 1u);
}

TEST(GameScene, AMissingSectionIsReportedNotFatal) {
    FlowScene s;
    // The count may already hold errors from earlier, so only the difference is checked: one error
    // for each call.
    const int errors = engine::Log::ErrorCount();
    s.gs->CreateScene(4);
    s.gs->CreateScene(0);
    EXPECT_EQ(engine::Log::ErrorCount(), errors + 2);
}

TEST(LevelControl, InitialisesItsCharacterAndStartsItWithTheCameraMove) {
    FlowScene s;
    // Give section 1 a character with a health bar.
    SceneObject* character = s.world->Create("Player", &s.sections[0]->transform());
    auto* player = character->AddComponent<game::PlayerControl>();
    SceneObject* barObj = s.world->Create("Bar", &character->transform());
    auto* bar = barObj->AddComponent<game::ShowValue>();
    // Hidden beforehand, so that finding it active after StartPlay can only come from the start.
    barObj->SetActive(false);
    player->showValue = bar;
    // Any value other than 999 works; it makes the reset by InitValue visible. The non-zero level
    // counters below serve the same purpose.
    player->maxWood = 3;
    auto* level = s.sections[0]->GetComponent<game::LevelControl>();
    level->needWood = 12;
    level->killEnermyCount = 4;
    level->currentWave = 2;
    // Held for comparison: the level must take a new list, not empty the old one.
    auto oldTowers = level->towerList;

    s.Frame();
    ASSERT_EQ(s.gs->level.Get(), level);
    EXPECT_EQ(level->player.Get(), player);
    EXPECT_EQ(player->maxWood, 999);  // InitValue ran
    EXPECT_EQ(level->killEnermyCount, 0);
    EXPECT_EQ(level->currentWave, 0);
    EXPECT_NE(level->towerList, oldTowers);
    EXPECT_TRUE(level->towerList->empty());

    s.StartPlay();
    EXPECT_TRUE(barObj->activeSelf());  // the character's half of the start
    // The offset runs from the camera to the character: character position minus camera position.
    EXPECT_NEAR(glm::distance(player->CameraOffset, character->transform().position() - s.cam->transform().position()),
                0.0f, 1e-4f);
}

TEST(LevelControl, TowerChoiceReplacesTheFoundation) {
    FlowScene s;
    // The template must be on disk before the choice, since choosing tower 2 instantiates it from
    // there.
    std::filesystem::create_directories(s.assets->dir() / "resources" / "Towers");
    std::ofstream(s.assets->dir() / "resources" / "Towers" / "Tower2.json")
        << R"({"name": "Tower2", "components": [{"type": "Tower", "Tag": 2}]})";
    s.Frame();
    SceneObject* foundation = s.world->Create("Foundation", &s.sections[0]->transform());
    foundation->transform().SetPosition(Vec3(4, 0, 7));
    foundation->transform().SetEulerAngles(Vec3(0, 90, 0));
    // Opening the chooser comes first: it tells the manager which foundation the button will
    // replace.
    s.gm->ShowTowerUI(foundation);
    s.gm->TowerBtnChoose(2);
    EXPECT_FALSE(foundation->activeSelf());
    EXPECT_FALSE(s.chooser->activeSelf());
    EXPECT_TRUE(s.gm->isMaskUI);
    SceneObject* tower = s.world->loop().Find("Tower2");
    ASSERT_NE(tower, nullptr);
    // The tower takes over the foundation's parent, position and yaw.
    EXPECT_EQ(tower->transform().parent(), &s.sections[0]->transform());
    EXPECT_NEAR(glm::distance(tower->transform().position(), Vec3(4, 0, 7)), 0.0f, 1e-4f);
    EXPECT_NEAR(tower->transform().eulerAngles().y, 90.0f, 1e-3f);
}
