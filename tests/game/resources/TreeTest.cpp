/*
 * Cuts trees with BeCut and checks the wood they throw, their felling, their return to the pool
 * and their regrowth by a TreeSpawner. A cut throws its wood within the call, so CutAndCheckDrop
 * can compare LooseWood before and after without running a frame. The last cut only marks the tree
 * as felled: the spawner hears of it one frame later, and the shrunken tree reaches its pool after
 * that. The spawner tests build on this order, with MakeForest setting up the level's trees and
 * Fell cutting one and running the frame that reports it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "game/player/PlayerScene.h"
#include "game/resources/Tree.h"
#include "game/resources/TreeSpawner.h"
#include "game/resources/Wood.h"

using engine::SceneObject;
using engine::Vec3;
using playertest::PlayerScene;

namespace {

std::set<SceneObject*> LooseWood(PlayerScene& s) {
    std::vector<game::Wood*> all;
    s.world->loop().FindObjectsOfType(all);
    std::set<SceneObject*> out;
    for (game::Wood* w : all) out.insert(&w->gameObject());
    return out;
}

// Degrees in the ground plane from +x towards +z, from 0 up to 360: east of the centre is 0, north
// is 90.
float AngleFrom(Vec3 centre, Vec3 p) {
    float a = std::atan2(p.z - centre.z, p.x - centre.x) * 180.0f / 3.14159265f;
    return a < 0 ? a + 360 : a;
}

/// The pieces of one drop fan out by one step each from the first; the first is the one after the
/// widest gap. Checks the fan and returns the first piece's angle.
float CheckFan(const std::vector<float>& anglesIn, float minStep, float maxStep) {
    std::vector<float> a = anglesIn;
    // Sorting loses the start of a fan that crosses 0 degrees, so the widest gap finds it again.
    // Pieces at 320, 15 and 70 sort to 15, 70, 320 with gaps before them of 55, 55 and 250, so 320
    // is the first and the step is 55. Four pieces at the largest step of 59 span 177 degrees,
    // which leaves 183 open, so the gap before the first piece stays the widest.
    std::sort(a.begin(), a.end());
    if (a.size() == 1) return a[0];
    size_t first = 0;
    float widest = -1;
    for (size_t i = 0; i < a.size(); ++i) {
        const float prev = a[(i + a.size() - 1) % a.size()];
        const float gap = std::fmod(a[i] - prev + 360.0f, 360.0f);
        if (gap > widest) widest = gap, first = i;
    }
    float step = -1;
    for (size_t k = 1; k < a.size(); ++k) {
        const float g = std::fmod(a[(first + k) % a.size()] - a[(first + k - 1) % a.size()] + 360.0f, 360.0f);
        if (step < 0) step = g;
        EXPECT_NEAR(g, step, 1e-2f) << "one step between all pieces of a drop";
    }
    EXPECT_GE(step, minStep - 1e-2f);
    EXPECT_LE(step, maxStep + 1e-2f);
    return a[first];
}

/// One cut from `cutter`; checks the drop and returns its pieces.
std::vector<SceneObject*> CutAndCheckDrop(PlayerScene& s, game::Tree& tree, SceneObject* cutter, int atk) {
    // The pieces have to be measured before a frame runs, because they start to fall from the 0.4
    // height checked below.
    const std::set<SceneObject*> before = LooseWood(s);
    tree.BeCut(atk, cutter ? &cutter->transform() : nullptr);
    std::vector<SceneObject*> added;
    for (SceneObject* o : LooseWood(s))
        if (!before.count(o)) added.push_back(o);
    EXPECT_GE(added.size(), 1u);
    EXPECT_LE(added.size(), 4u);
    EXPECT_EQ(static_cast<int>(added.size()), tree.partWoods);
    const Vec3 c = tree.GetPosition();
    std::vector<float> angles;
    for (SceneObject* o : added) {
        const Vec3 q = o->transform().position();
        EXPECT_NEAR(glm::length(engine::Vec2(q.x - c.x, q.z - c.z)), 0.4f, 1e-4f);
        EXPECT_NEAR(q.y, c.y + 0.4f, 1e-4f);
        angles.push_back(AngleFrom(c, q));
    }
    const float first = CheckFan(angles, 50, 59);
    if (cutter) {
        const float away = std::fmod(AngleFrom(c, cutter->transform().position()) + 180.0f, 360.0f);
        // Signed difference brought into -180 to 180, so that a pair on both sides of 0 degrees
        // compares correctly. With first at 350 and away at 10, 880 wraps to 160 and gives -20.
        const float off = std::fmod(first - away + 540.0f, 360.0f) - 180.0f;
        EXPECT_GE(off, -30.0f - 1e-2f) << "the first piece lands on the far side of the cutter";
        EXPECT_LE(off, 29.0f + 1e-2f);
    }
    return added;
}

game::Tree* PooledTree(PlayerScene& s, const std::string& kind, Vec3 pos, engine::Transform* parent = nullptr) {
    const std::string pool = "TreePool_" + kind;
    SceneObject* o = game::ObjectPoolManager::instance().GetGameObject(pool, pos, Vec3(0, 0, 0), 0);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the null is returned.
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    if (parent) o->transform().SetParent(parent, true);
    auto* t = o->GetComponent<game::Tree>();
    t->poolName = pool;
    return t;
}

}  // namespace

TEST(Tree, ThreeSegmentsFallToExactlyThreeCutsWhateverTheAttack) {
    PlayerScene s;
    game::Tree* tree = PooledTree(s, "TreeHeight", Vec3(2, 0, -1));
    // Gives the tree time to grow in before its segments are counted and cut.
    s.world->Simulate(0.6);
    ASSERT_EQ(tree->trunkCount, 3);
    EXPECT_EQ(tree->woodPoolName, "WoodPool_TreeHeightWood");
    // Seen from the tree at (2, -1) the cutters stand at 0 and 90 degrees, so the first pieces are
    // expected around 180 and 270.
    SceneObject* east = s.Marker("Cutter", Vec3(7, 0, -1));
    SceneObject* north = s.Marker("Cutter", Vec3(2, 0, 4));

    CutAndCheckDrop(s, *tree, east, 1);
    EXPECT_FALSE(tree->trunkList[2]->activeSelf()) << "the last segment of the list goes first";
    EXPECT_TRUE(tree->trunkList[1]->activeSelf());
    s.world->Frame();
    CutAndCheckDrop(s, *tree, north, 1000);
    s.world->Frame();
    EXPECT_FALSE(tree->isDestory);
    // No cutter and no attack strength: the cut still counts, and only the check of the throwing
    // direction is skipped.
    CutAndCheckDrop(s, *tree, nullptr, 0);
    EXPECT_TRUE(tree->isDestory);
    EXPECT_FALSE(tree->GetComponent<engine::Collider>()->enabled()) << "no further cut finds it";
    EXPECT_TRUE(tree->gameObject().activeSelf());

    const std::set<SceneObject*> lying = LooseWood(s);
    tree->BeCut(5, &east->transform());
    EXPECT_EQ(LooseWood(s), lying) << "a cut with no segment left throws nothing";
}

TEST(Tree, FellingStartsOneFrameAfterTheLastCutReportsOnceAndPoolsOnce) {
    PlayerScene s;
    SceneObject* forest = s.Marker("Forest", Vec3(0, 0, 0));
    auto* spawner = forest->AddComponent<game::TreeSpawner>();
    spawner->treeCount = 2;
    spawner->Radius = 4;
    game::Tree* tree = PooledTree(s, "TreeMid", Vec3(1, 0, 0), &forest->transform());
    game::Tree* other = PooledTree(s, "TreeMid", Vec3(-1, 0, 0), &forest->transform());
    // Filled before the first frame, because startTree is expected to equal the number of listed
    // trees once the scene has run.
    spawner->treeList = {tree, other};
    s.world->Simulate(0.6);
    ASSERT_EQ(spawner->startTree, 2);
    ASSERT_EQ(tree->treeSpawner.Get(), spawner);

    // All three segments go in a single frame, which separates the last cut from the report that
    // follows it.
    for (int i = 0; i < 3; ++i) tree->BeCut(5, nullptr);
    EXPECT_EQ(spawner->startTree, 2) << "not yet reported in the frame of the cut";
    s.world->Frame();
    EXPECT_EQ(spawner->startTree, 1) << "reported in the next frame";
    EXPECT_EQ(spawner->treeList.size(), 1u);
    s.world->Simulate(0.3);
    EXPECT_TRUE(tree->gameObject().activeSelf()) << "still shrinking";
    EXPECT_LT(tree->transform().localScale().x, 1.0f);
    // About 0.7 s after the cut the shrinking is over. The further second below would expose a
    // tree put into the pool twice.
    s.world->Simulate(0.4);
    EXPECT_EQ(spawner->startTree, 1) << "reported once";
    EXPECT_FALSE(tree->gameObject().activeSelf());
    EXPECT_EQ(s.PooledCount("TreePool_TreeMid", &tree->gameObject()), 1);
    s.world->Simulate(1);
    EXPECT_EQ(s.PooledCount("TreePool_TreeMid", &tree->gameObject()), 1) << "pooled once";
}

TEST(Tree, ARenewedTreeShowsEverySegmentWhereItFirstStoodAndFellsAgain) {
    PlayerScene s;
    game::Tree* tree = PooledTree(s, "TreeHeight", Vec3(0, 0, 0));
    s.world->Simulate(0.6);
    // Local positions, because the renewed tree will stand somewhere else, at (6, 0, 6).
    std::vector<Vec3> first;
    for (auto& seg : tree->trunkList) first.push_back(seg->transform().localPosition());
    const Vec3 crown = tree->leaf->transform().localPosition();
    auto* leafMaterial = tree->leafMR->sharedMaterial().get();

    tree->BeCut(5, nullptr);
    // Segments above a removed one drop; push one aside too, as a knock would.
    tree->trunkList[0]->transform().SetLocalPosition(first[0] + Vec3(0.3f, -0.5f, 0));
    // Leaves the crown with the wrong material, so that the renewal has something to restore.
    tree->leafMR->SetSharedMaterial(tree->translucent);
    tree->BeCut(5, nullptr);
    tree->BeCut(5, nullptr);
    s.world->Simulate(0.7);
    ASSERT_FALSE(tree->gameObject().activeSelf());

    SceneObject* again = game::ObjectPoolManager::instance().GetGameObject("TreePool_TreeHeight", Vec3(6, 0, 6),
                                                                           Vec3(0, 0, 0), 0);
    ASSERT_EQ(again, &tree->gameObject());
    // One recorded position per child of the tree. The loop below reads entry i for segment i, so
    // the segments must be the first children, in the order of trunkList.
    ASSERT_EQ(tree->recordMessege.size(), tree->transform().childCount());
    for (size_t i = 0; i < tree->trunkList.size(); ++i) {
        EXPECT_TRUE(tree->trunkList[i]->activeSelf()) << "segment " << i;
        EXPECT_NEAR(glm::length(tree->trunkList[i]->transform().localPosition() - tree->recordMessege[i]), 0, 1e-5f)
            << "segment " << i << " back where it stood when the tree first grew";
        // A looser bound than the one above: first was read after 0.6 s of simulation, in which
        // the segments may have shifted slightly from their recorded places.
        EXPECT_NEAR(glm::length(tree->recordMessege[i] - first[i]), 0, 0.05f) << i;
    }
    s.world->Frame();
    EXPECT_EQ(tree->trunkCount, 3);
    EXPECT_FALSE(tree->isDestory);
    EXPECT_TRUE(tree->GetComponent<engine::Collider>()->enabled());
    EXPECT_FLOAT_EQ(tree->transform().localScale().x, 1.0f) << "shown at full size, no second growth";
    EXPECT_EQ(tree->leafMR->sharedMaterial().get(), leafMaterial);
    for (engine::Transform* fx : tree->leafFx->transform().children()) EXPECT_FALSE(fx->gameObject().activeSelf());

    // Standing under physics again, the regrown tree keeps that arrangement, its crown on top.
    s.world->Simulate(1);
    for (size_t i = 0; i < tree->trunkList.size(); ++i)
        EXPECT_NEAR(glm::length(tree->trunkList[i]->transform().localPosition() - first[i]), 0, 0.05f) << "segment " << i;
    EXPECT_NEAR(glm::length(tree->leaf->transform().localPosition() - crown), 0, 0.05f) << "the crown is back on top";

    // Effects are indexed like the segments, and the last segment goes first: this cut plays child
    // 2 and the next one child 1.
    tree->BeCut(5, nullptr);
    EXPECT_TRUE(tree->leafFx->transform().GetChild(2)->gameObject().activeSelf()) << "leaf effects still play";
    tree->BeCut(5, nullptr);
    EXPECT_TRUE(tree->leafFx->transform().GetChild(1)->gameObject().activeSelf()) << "one effect per segment";
    s.world->Simulate(1.3);
    EXPECT_FALSE(tree->leafFx->transform().GetChild(2)->gameObject().activeSelf()) << "hidden 1.2 s later";
    tree->BeCut(5, nullptr);
    s.world->Simulate(0.7);
    EXPECT_FALSE(tree->gameObject().activeSelf()) << "felled a second time";
    EXPECT_EQ(s.PooledCount("TreePool_TreeHeight", &tree->gameObject()), 1);
}

TEST(Tree, WoodFallsOnItsSideAndBecomesAPickupWhenItLands) {
    PlayerScene s;
    game::Tree* tree = PooledTree(s, "TreeShort", Vec3(0, 0, 0));
    s.world->Simulate(0.6);
    std::vector<SceneObject*> drop = CutAndCheckDrop(s, *tree, s.Marker("Cutter", Vec3(-3, 0, 0)), 5);
    auto* wood = drop[0]->GetComponent<game::Wood>();
    EXPECT_FALSE(wood->enabled());
    s.world->Simulate(0.2);
    EXPECT_FALSE(wood->enabled()) << "still falling";
    s.world->Simulate(0.2);
    EXPECT_TRUE(wood->enabled());
    // The piece started 0.4 above the ground and comes to rest at 0.2. It was still falling after
    // 0.2 s and has landed by 0.4 s.
    EXPECT_NEAR(drop[0]->transform().position().y, 0.2f, 1e-4f);
    EXPECT_NEAR(drop[0]->transform().eulerAngles().z, 270.0f, 1e-2f) << "lying on its side";
}

// ---- the spawner ----

namespace {

// Keeps the first trees apart from the spawner's treeList, which drops a tree once it is felled,
// so that tests can still reach them.
struct Forest {
    SceneObject* obj = nullptr;
    game::TreeSpawner* spawner = nullptr;
    std::vector<game::Tree*> trees;
};

/// A forest of `count` of the level's own trees (not from a pool) around (0, 0), radius 4.
Forest MakeForest(PlayerScene& s, int count, float interval = 1.5f) {
    Forest f;
    f.obj = s.Marker("North forest", Vec3(0, 0, 0));
    f.spawner = f.obj->AddComponent<game::TreeSpawner>();
    f.spawner->treeCount = count;
    f.spawner->interval = interval;
    f.spawner->Radius = 4;
    for (int i = 0; i < count; ++i) {
        // Three trees stand at x = -3, -1 and 1, all inside the radius of 4.
        SceneObject* t = s.Spawn("Items/Tree/TreeHeight", Vec3(-3.0f + 2.0f * i, 0, 0), &f.obj->transform());
        f.trees.push_back(t->GetComponent<game::Tree>());
        f.spawner->treeList.emplace_back(f.trees.back());
    }
    s.world->Simulate(0.6);
    return f;
}

void Fell(PlayerScene& s, game::Tree* t) {
    // Works for trees of three segments. The frame afterwards is needed because the spawner learns
    // of a felled tree only in the frame after the last cut.
    for (int i = 0; i < 3; ++i) t->BeCut(5, nullptr);
    s.world->Frame();
}

}  // namespace

TEST(TreeSpawner, RegrowsOnlyOnceAllItsFirstTreesAreGoneAndTheCharacterStaysOut) {
    PlayerScene s;
    auto* p = s.SpawnPlayer(Vec3(20, 0, 0));
    Forest f = MakeForest(s, 3);
    ASSERT_EQ(f.spawner->player.Get(), p);
    ASSERT_EQ(f.spawner->startTree, 3);

    Fell(s, f.trees[0]);
    Fell(s, f.trees[1]);
    s.world->Simulate(12);
    EXPECT_EQ(f.spawner->treeList.size(), 1u) << "one of the first trees still stands";

    Fell(s, f.trees[2]);
    ASSERT_EQ(f.spawner->startTree, 0);
    p->transform().SetPosition(Vec3(1, 0, 1));
    s.world->Simulate(15);
    EXPECT_TRUE(f.spawner->treeList.empty()) << "never while the character is inside";
    EXPECT_FLOAT_EQ(f.spawner->timer, 0.0f);

    p->transform().SetPosition(Vec3(20, 0, 0));
    // The regrowth wait adds up only while the character is outside: 6 s here, nothing during the
    // 5 s at distance 3.9, then 4.2 s at 4.1 makes 10.2 s, just past the 10 s needed.
    s.world->Simulate(6);
    p->transform().SetPosition(Vec3(0, 0, 3.9f));
    s.world->Simulate(5);
    EXPECT_TRUE(f.spawner->treeList.empty());
    EXPECT_NEAR(f.spawner->timer, 6.0f, 0.05f) << "the wait keeps what it had while the character was inside";
    p->transform().SetPosition(Vec3(0, 0, 4.1f));
    s.world->Simulate(4.2);
    ASSERT_EQ(f.spawner->treeList.size(), 3u) << "all missing trees at once, after 10 s outside in all";

    for (size_t i = 0; i < 3; ++i) {
        game::Tree* t = f.spawner->treeList[i].Get();
        ASSERT_NE(t, nullptr);
        const Vec3 q = t->GetPosition();
        EXPECT_FLOAT_EQ(q.y, 0.0f);
        EXPECT_LT(glm::length(engine::Vec2(q.x, q.z)), 4.0f + 1e-4f);
        EXPECT_EQ(t->transform().parent(), &f.obj->transform());
        // Searching backwards from position 0 makes this a test for the prefix: regrown trees
        // carry a pool name.
        EXPECT_EQ(t->poolName.rfind("TreePool_", 0), 0u);
        EXPECT_EQ(t->treeSpawner.Get(), f.spawner);
        EXPECT_TRUE(t->gameObject().activeSelf());
        for (size_t j = 0; j < i; ++j) {
            const Vec3 r = f.spawner->treeList[j]->GetPosition();
            EXPECT_GE(glm::length(engine::Vec2(q.x - r.x, q.z - r.z)), 1.5f) << "trees keep their interval";
        }
    }
    for (game::Tree* old : f.trees) EXPECT_FALSE(old->gameObject().activeSelf()) << "the level's own trees stay hidden";
}

TEST(TreeSpawner, AnAreaTooFullForItsTreesRegrowsFewerAndSaysWhich) {
    PlayerScene s;
    s.SpawnPlayer(Vec3(30, 0, 0));
    Forest f = MakeForest(s, 1, 50.0f);
    f.spawner->treeCount = 3;  // room for one tree only: every place is within 50 of it
    Fell(s, f.trees[0]);
    // The counter may already hold warnings from earlier, so the checks compare against this
    // starting value.
    const int warnings = engine::Log::WarningCount();
    s.world->Simulate(10.5);
    EXPECT_EQ(f.spawner->treeList.size(), 1u) << "the first tree finds room, the others give up";
    // Two trees find no place, but the round gives a single warning.
    EXPECT_EQ(engine::Log::WarningCount(), warnings + 1);
    EXPECT_NE(engine::Log::LastProblem().find("North forest"), std::string::npos) << engine::Log::LastProblem();
    EXPECT_NE(engine::Log::LastProblem().find("200"), std::string::npos) << engine::Log::LastProblem();
    // The regrown tree does not hold up the next round: with one of three trees standing, the
    // spawner waits again, tries again and warns once more.
    s.world->Simulate(10.5);
    EXPECT_EQ(f.spawner->treeList.size(), 1u) << "and keeps the game running round after round";
    EXPECT_EQ(engine::Log::WarningCount(), warnings + 2);
}

TEST(TreeSpawner, TheSameSeedRegrowsTheSameForest) {
    // Each call builds and discards a whole scene, so nothing carries over between runs but the
    // seed. The result holds copies of kinds and positions, because the trees are gone when the
    // scene ends.
    auto grow = [](uint64_t seed) {
        PlayerScene s(60, seed);
        s.SpawnPlayer(Vec3(30, 0, 0));
        Forest f = MakeForest(s, 3);
        for (game::Tree* t : f.trees) Fell(s, t);
        s.world->Simulate(10.5);
        std::vector<std::pair<std::string, Vec3>> out;
        for (auto& t : f.spawner->treeList) out.emplace_back(t->poolName, t->GetPosition());
        return out;
    };
    const auto a = grow(7), b = grow(7), c = grow(8);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Tree, AKindWithoutAWoodPoolIsNamedOnceAndStillFalls) {
    PlayerScene s;
    game::Tree* tree = PooledTree(s, "TreeMid", Vec3(0, 0, 0));
    s.world->Simulate(0.6);
    // Replaced only after the wait, when the tree already has a wood pool name of its own.
    tree->woodPoolName = "WoodPool_PalmWood";  // as a tree kind missing from the game data would name it
    const int warnings = engine::Log::WarningCount();
    tree->BeCut(5, nullptr);
    EXPECT_EQ(engine::Log::WarningCount(), warnings + 1);
    EXPECT_NE(engine::Log::LastProblem().find("WoodPool_PalmWood"), std::string::npos) << engine::Log::LastProblem();
    EXPECT_NE(engine::Log::LastProblem().find("TreeMid"), std::string::npos);
    tree->BeCut(5, nullptr);
    tree->BeCut(5, nullptr);
    EXPECT_EQ(engine::Log::WarningCount(), warnings + 1) << "said once";
    EXPECT_TRUE(LooseWood(s).empty());
    // Missing wood must not hold up the felling: the tree still shrinks and is hidden in the usual
    // time.
    s.world->Simulate(0.7);
    EXPECT_FALSE(tree->gameObject().activeSelf());
}
