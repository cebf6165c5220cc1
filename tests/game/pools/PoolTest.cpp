/*
 * Checks the round trip of pooled objects through the single pool manager. GetGameObject hands out
 * the oldest idle object or a new instance of the prefab, placed and active; RemoveGameObject, or
 * the end of a lifetime, switches it off and queues it again. Each test gets a template written to
 * a temporary folder, which becomes the resource root before the world is made. The manager
 * outlives a world, so its queues can still refer to objects of a scene that is gone, and one test
 * covers just that.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Time.h"
#include "game/pools/ObjectInfo.h"
#include "game/pools/ObjectPoolManager.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using engine::Vec3;
using game::ObjectInfo;
using game::ObjectPool;
using game::ObjectPoolManager;

namespace {

/// A test world with a template "Items/Thing" in its own assets folder and a clean pool manager.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests running side by side in separate processes
        // do not remove each other's template.
        assets_ = std::filesystem::temp_directory_path() /
                  ("pool_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(assets_ / "resources" / "Items");
        // The stream is a temporary and closes at the end of this statement, so the template is
        // complete on disk before a pool loads it.
        std::ofstream(assets_ / "resources" / "Items" / "Thing.json") << R"({"name": "Thing"})";
        engine::Resources::SetRoot(assets_.string());
        world_ = std::make_unique<engine::test::TestWorld>();
    }
    void TearDown() override {
        world_.reset();
        std::filesystem::remove_all(assets_);
    }
    static ObjectPoolManager& manager() { return ObjectPoolManager::instance(); }
    // The prefab has to be set before the first object is asked for, since the pool makes its
    // instances from it.
    ObjectPool* MakePool(const std::string& name, int maxCount = ObjectPool::defaultMaxCount) {
        ObjectPool* pool = manager().CreateObjectPool<ObjectPool>(name);
        pool->SetPrefab("Items/Thing");
        pool->ResetMaxCount(maxCount);
        return pool;
    }
    // The fixed place and the quarter turn are what the first test compares against. A lifetime of
    // 0 means the object stays out until it is returned by hand.
    SceneObject* Get(const std::string& pool, float lifetime = 0) {
        return manager().GetGameObject(pool, Vec3(1, 2, 3), Vec3(0, 90, 0), lifetime);
    }
    std::filesystem::path assets_;
    std::unique_ptr<engine::test::TestWorld> world_;
};

}  // namespace

TEST_F(PoolTest, HandsOutActivePlacedObjectsAndReusesThemOldestFirst) {
    ObjectPool* pool = MakePool("things");
    SceneObject* a = Get("things");
    SceneObject* b = Get("things");
    SceneObject* c = Get("things");
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a != b && b != c && a != c);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_NEAR(glm::distance(a->transform().position(), Vec3(1, 2, 3)), 0.0f, 1e-5f);
    EXPECT_NEAR(a->transform().eulerAngles().y, 90.0f, 1e-3f);
    ASSERT_NE(a->GetComponent<ObjectInfo>(), nullptr);
    EXPECT_EQ(a->GetComponent<ObjectInfo>()->poolName, "things");
    // New instances are created under the pool's own object, below the root.
    EXPECT_EQ(a->transform().parent(), pool->parent.Get());
    EXPECT_EQ(pool->parent->parent()->gameObject().name(), "ObjcetPoolManager");

    // Returned in another order than they were made, so the reuse below shows the order of return
    // and not that of creation.
    manager().RemoveGameObject("things", b);
    manager().RemoveGameObject("things", a);
    manager().RemoveGameObject("things", c);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_EQ(pool->objQueue.size(), 3u);
    EXPECT_EQ(Get("things"), b);
    EXPECT_EQ(Get("things"), a);
    EXPECT_EQ(Get("things"), c);
    EXPECT_TRUE(c->activeSelf());
}

TEST_F(PoolTest, KeepsMaxCountPlusOneIdleAndRefusesASecondEntry) {
    ObjectPool* pool = MakePool("five", 5);
    std::vector<SceneObject*> out;
    for (int i = 0; i < 7; ++i) out.push_back(Get("five"));
    // With a limit of 5, a return is still kept while five are idle, which makes six. The seventh
    // return finds six idle and is destroyed.
    for (SceneObject* o : out) manager().RemoveGameObject("five", o);
    EXPECT_EQ(pool->objQueue.size(), 6u);
    EXPECT_FALSE(out[6]->IsAlive());  // the seventh is destroyed
    EXPECT_TRUE(out[5]->IsAlive());

    // An object queued twice would later be handed to two users at once.
    manager().RemoveGameObject("five", out[0]);  // already idle
    EXPECT_EQ(pool->objQueue.size(), 6u);
}

TEST_F(PoolTest, LifetimeReturnsOnceAndNotAfterAnEarlyReturn) {
    ObjectPool* pool = MakePool("timed");
    SceneObject* o = Get("timed", 2.0f);
    world_->Simulate(1.9);
    EXPECT_TRUE(o->activeSelf());
    world_->Simulate(0.2);
    EXPECT_FALSE(o->activeSelf());
    EXPECT_EQ(pool->objQueue.size(), 1u);

    // Returned by hand after 1 s and handed out again without a lifetime: the old countdown is gone.
    SceneObject* p = Get("timed", 2.0f);
    ASSERT_EQ(p, o);
    world_->Simulate(1.0);
    manager().RemoveGameObject("timed", p);
    EXPECT_EQ(Get("timed", 0.0f), p);
    // The first countdown would have ended 2 s after the object was taken. By now 2.5 s have
    // passed, so a countdown that survived the early return would have switched the object off in
    // its new use.
    world_->Simulate(1.5);
    EXPECT_TRUE(p->activeSelf());
    EXPECT_TRUE(pool->objQueue.empty());
}

TEST_F(PoolTest, NegativeLifetimeAndUnknownNamesGiveNothing) {
    MakePool("things");
    EXPECT_EQ(Get("things", -1.0f), nullptr);
    EXPECT_EQ(Get("nobody"), nullptr);
    // An unknown name has to be turned away before the object is used, because the object here is
    // null.
    manager().RemoveGameObject("nobody", nullptr);
}

TEST_F(PoolTest, QueuedObjectsOfAnOldSceneAreReplaced) {
    ObjectPool* pool = MakePool("things");
    SceneObject* a = Get("things");
    manager().RemoveGameObject("things", a);
    // A new scene: every object of the old one is gone, the pool manager and its pools stay.
    world_.reset();
    world_ = std::make_unique<engine::test::TestWorld>();
    // Asking for an existing name gives back the same pool, prefab included, which is why the next
    // request can still build an object.
    EXPECT_EQ(manager().CreateObjectPool<ObjectPool>("things"), pool);
    // The queue's one entry refers to an object that died with its world. The request has to drop
    // that entry and make a new instance; the old pointer is not used again.
    SceneObject* fresh = Get("things");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->activeInHierarchy());
    EXPECT_EQ(fresh->transform().parent(), nullptr);  // the pool's old parent is gone
    EXPECT_TRUE(pool->objQueue.empty());
    // A pool made after the reload gets a new root.
    ObjectPool* later = MakePool("later");
    ASSERT_TRUE(later->parent);
    EXPECT_EQ(later->parent->parent()->gameObject().name(), "ObjcetPoolManager");
}

TEST_F(PoolTest, ANameBelongsToOneClass) {
    game::WoodPool* wood = manager().CreateObjectPool<game::WoodPool>("wood");
    ASSERT_NE(wood, nullptr);
    EXPECT_EQ(manager().CreateObjectPool<game::WoodPool>("wood"), wood);
    // A repeated request succeeds when the existing pool is of the asked class or derived from it.
    // A coin pool is neither for a wood pool, and a plain pool is no tree pool, so those requests
    // give null and leave the caller to check.
    EXPECT_EQ(manager().CreateObjectPool<ObjectPool>("wood"), wood);  // a WoodPool is an ObjectPool
    EXPECT_EQ(manager().CreateObjectPool<game::CoinPool>("wood"), nullptr);
    manager().CreateObjectPool<ObjectPool>("plain");
    EXPECT_EQ(manager().CreateObjectPool<game::TreePool>("plain"), nullptr);
}
