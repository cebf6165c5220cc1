/*
 * Keeps one area stocked with pooled trees. Felled trees report through ReduceTree, which drops
 * them from treeList and counts down startTree. Once that is 0, OnFrame lets the timer run while
 * trees are missing and the player is outside Radius, then calls Spawner to fill the list up to
 * treeCount. GetTreePos draws random places and isExit rejects those too near a listed tree.
 */
#include "game/resources/TreeSpawner.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/flow/G.h"
#include "game/flow/GameScene.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "game/resources/Tree.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TreeSpawner) {
    b.Field("treeCount", &TreeSpawner::treeCount);
    b.Field("interval", &TreeSpawner::interval);
    b.Field("Radius", &TreeSpawner::Radius);
    b.Field("treeList", &TreeSpawner::treeList);
    b.Method("Spawner", &TreeSpawner::Spawner);
}

void TreeSpawner::OnStart() {
    updateTime = 10;
    if (engine::SceneObject* p = engine::MainLoop::Current().FindWithTag("Player"))
        player = p->GetComponent<PlayerControl>();
    // Regrown trees never add to this, so the wait for the first trees happens once.
    startTree = static_cast<int>(treeList.size());
}

void TreeSpawner::OnFrame() {
    // The timer pauses here and is not reset: 6 s outside, a visit and a little over 4 s more add
    // up to a regrowth.
    if (!IsMissingTree() || startTree != 0 || IsPlayerInArea()) return;
    timer += engine::Time::deltaTime;
    if (timer > updateTime) {
        timer = 0;
        Spawner();
    }
}

void TreeSpawner::ReduceTree(engine::Transform* tree) {
    engine::Log::Debug("ReduceTree");
    Tree* t = tree ? tree->gameObject().GetComponent<Tree>() : nullptr;
    auto it = std::find_if(treeList.begin(), treeList.end(), [t](const engine::Ref<Tree>& r) { return r.Get() == t; });
    // A null t would match an expired reference in the list, hence the test before erasing.
    if (t && it != treeList.end()) treeList.erase(it);
    if (startTree > 0) --startTree;
}

bool TreeSpawner::IsMissingTree() const { return static_cast<int>(treeList.size()) != treeCount; }

bool TreeSpawner::IsPlayerInArea() const {
    const PlayerControl* p = player.Get();
    // Without a player nothing holds the regrowth back.
    if (!p) return false;
    return G::PointXZDistance(p->transform().position(), transform().position()) < Radius;
}

void TreeSpawner::Spawner() {
    GameScene* scene = GameScene::instance.Get();
    // The index draw below needs at least one pool name.
    if (!scene || scene->treePoolList.empty()) return;
    while (static_cast<int>(treeList.size()) < treeCount) {
        const int i = engine::Random::Range(0, static_cast<int>(scene->treePoolList.size()));
        const std::string& pool = scene->treePoolList[static_cast<size_t>(i)];
        std::optional<engine::Vec3> pos = GetTreePos(interval);
        if (!pos) {
            engine::Log::Warning("tree spawner \"{}\" found no free place after {} attempts; {} of {} trees stand",
                                 gameObject().name(), kMaxPlacementAttempts, treeList.size(), treeCount);
            return;
        }
        engine::SceneObject* obj = ObjectPoolManager::instance().GetGameObject(pool, *pos, engine::Vec3(0, 0, 0), 0);
        Tree* tree = obj ? obj->GetComponent<Tree>() : nullptr;
        if (!tree) return;
        obj->transform().SetParent(&transform(), true);
        // The tree hands itself back under this name when it is felled.
        tree->poolName = pool;
        // A reused tree still names the spawner it found at its first start; it belongs to this one now.
        tree->treeSpawner = this;
        // Listed at once, so the next place is already checked against this tree.
        treeList.emplace_back(tree);
    }
}

std::optional<engine::Vec3> TreeSpawner::GetTreePos(float minInterval) const {
    const engine::Vec3 c = transform().position();
    for (int attempt = 0; attempt < kMaxPlacementAttempts; ++attempt) {
        // Draws within the circle around the spawner; the Vec2's y carries world z.
        const engine::Vec2 p = engine::Random::InsideUnitCircle() * Radius + engine::Vec2(c.x, c.z);
        if (!isExit(p, minInterval)) return engine::Vec3(p.x, 0, p.y);
    }
    return std::nullopt;
}

// True means the place is taken. With an interval of 2, a tree 1.9 away blocks it and one at
// exactly 2 does not.
bool TreeSpawner::isExit(engine::Vec2 point, float minInterval) const {
    for (const auto& r : treeList) {
        const Tree* t = r.Get();
        if (!t) continue;
        if (G::PointXZDistance(t->GetPosition(), engine::Vec3(point.x, 0, point.y)) < minInterval) return true;
    }
    return false;
}

}  // namespace game
