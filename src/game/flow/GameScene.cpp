/*
 * Switches on the section of the chosen level, passes level calls on to it, and sets up the object
 * pools the play scene draws from. Enabling the component names and configures those pools from
 * the tree kinds in the game data and a fixed set of names. CreateScene has to run before
 * GameStart or CreateTower, since both go through the level control it stores and do nothing
 * without one.
 */
#include "game/flow/GameScene.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavGrid.h"
#include "engine/nav/NavGridArea.h"
#include "game/flow/G.h"
#include "game/flow/LevelControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/towers/Arrow.h"

namespace game {

// treePoolList and level are not registered: InitObjPool and CreateScene fill them at run time.
ENGINE_REGISTER_COMPONENT(GameScene) {
    b.Field("levels", &GameScene::levels);
    b.Field("pathGraph", &GameScene::pathGraph);
    b.Method("UpdatePathGraph", &GameScene::UpdatePathGraph);
    b.Method("GameStart", &GameScene::GameStart);
}

// The first scene object keeps the instance; a later one leaves it alone while it is set.
void GameScene::OnCreate() {
    if (!instance) instance = this;
}

void GameScene::OnEnable() { InitObjPool(); }

void GameScene::CreateScene(int value) {
    // A number out of range or an empty entry is logged, and the previous level stays in use.
    if (value < 1 || value > static_cast<int>(levels.size()) || !levels[value - 1]) {
        engine::Log::Error("GameScene has no level section {} ({} listed)", value, levels.size());
        return;
    }
    engine::SceneObject* section = levels[value - 1].Get();
    section->SetActive(true);
    level = section->GetComponent<LevelControl>();
}

void GameScene::InitObjPool() {
    ObjectPoolManager& pools = ObjectPoolManager::instance();
    // Cleared first, so enabling the scene again does not list a name twice.
    treePoolList.clear();
    for (const TreeConfig& t : G::dc.gd.trees) {
        // A kind named TreeMid gives the pool TreePool_TreeMid with the template
        // Items/Tree/TreeMid, and its wood uses Items/TreeMidWood.
        const std::string treePool = "TreePool_" + t.nameStr;
        if (TreePool* pool = pools.CreateObjectPool<TreePool>(treePool)) {
            // Trees live under the scene's own object, not under the pool's.
            pool->Init(treePool, &transform());
            pool->SetPrefab("Items/Tree/" + t.nameStr);
            treePoolList.push_back(treePool);
        }
        if (WoodPool* pool = pools.CreateObjectPool<WoodPool>(G::WoodPoolName(t.nameStr))) {
            pool->SetPrefab("Items/" + t.nameStr + "Wood");
            pool->ResetMaxCount(10);
        }
    }
    if (auto* p = pools.CreateObjectPool<NumberPool>(G::NUMBER_POOL_NAME)) p->SetPrefab("NumCanvas");
    if (auto* p = pools.CreateObjectPool<StonePool>(G::STONEPOOL)) p->SetPrefab("Items/stone");
    if (auto* p = pools.CreateObjectPool<HeathPool>(G::HEATHPOOL)) {
        p->SetPrefab("Items/Heath");
        p->ResetMaxCount(5);
    }
    if (auto* p = pools.CreateObjectPool<CoinPool>(G::COINPOOL)) {
        p->SetPrefab("Items/Coin");
        p->ResetMaxCount(10);
    }
    if (auto* p = pools.CreateObjectPool<ObjectPool>(G::PICKWOODPOOL)) {
        p->SetPrefab("Items/Wood");
        p->ResetMaxCount(50);
    }
    if (auto* p = pools.CreateObjectPool<ObjectPool>(G::THROWSTONEPOOL)) p->SetPrefab("Items/LaunchStone");
    if (auto* p = pools.CreateObjectPool<ObjectPool>(G::SHELLPOOL)) p->SetPrefab("Items/MortarShell");
    if (auto* p = pools.CreateObjectPool<ObjectPool>(G::ARROWPOOL)) p->SetPrefab(Arrow::kTemplate);
}

void GameScene::UpdatePathGraph() {
    if (pathGraph) engine::NavGrid::Get().Scan(*pathGraph);
    else engine::NavGrid::Get().Rescan();
}

void GameScene::GameStart() {
    if (level) level->GameStart();
}

void GameScene::CreateTower(int id, engine::SceneObject* foundation) {
    if (level) level->CreateTower(id, foundation);
}

}  // namespace game
