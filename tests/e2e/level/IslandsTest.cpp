// Every level section of the play scene against the rules its play depends on: the walls keep everyone on
// the island, what the character must reach is reachable on the path graph, forests regrow on land, the
// levels get harder one after the other, and only the section being played costs anything per frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/nav/GridGraph.h"
#include "engine/nav/NavGrid.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"
#include "game/beasts/BeastSpawner.h"
#include "game/beasts/BirthPoint.h"
#include "game/beasts/TrapNet.h"
#include "game/beasts/TrapSpawner.h"
#include "game/enemies/EnermyBase.h"
#include "game/enemies/EnermySpawner.h"
#include "game/enemies/TargetShip.h"
#include "game/flow/GameScene.h"
#include "game/flow/GameTypes.h"
#include "game/flow/LevelControl.h"
#include "game/hud/BoundaryDetection.h"
#include "game/player/PlayerControl.h"
#include "game/resources/Stone.h"
#include "game/resources/Tree.h"
#include "game/resources/TreeSpawner.h"
#include "game/towers/TowerFoundation.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;
using namespace engine;
using namespace game;
using engine::test::TestWorld;

namespace {

// The per-level loops build the template names from 1 up to this count, so raising it needs a
// matching "Levels/Level6" and so on. LevelsGetHarderOneAfterTheOther indexes its ship list up to
// Level5, so the count can't go below five.
constexpr int kLevels = 5;

// Reads the bytes unchanged. A file that can't be opened gives an empty string, which
// PlayFirstFrames then sees as a discarded parse.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// The grass top of an island: the lathed polygon's corners in the world.
std::vector<Vec2> GrassPolygon(const SceneObject& level) {
    std::vector<Vec2> out;
    // Each way of not finding the outline returns an empty polygon. The caller asserts at least
    // three corners, so a renamed node fails there instead of passing unchecked.
    Transform* grass = level.transform().Find("Terrain/Grass");
    if (!grass) return out;
    auto* r = grass->gameObject().GetComponent<MeshRenderer>();
    if (!r) return out;
    const std::string mesh = r->mesh;
    // The side count is the number after the colon in the mesh name: "name:12" gives 12. Text that
    // doesn't start with a number gives 0, and so an empty polygon.
    const int sides = std::atoi(mesh.substr(mesh.find(':') + 1).c_str());
    for (int i = 0; i < sides; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(sides);
        // Corners lie on a circle of radius 0.5 at local height 1, and the node's transform gives
        // them their real size and place. Corner 0 points along local +z; with four sides the next
        // one lies at x = 0.5, z = 0.
        const Vec3 p = grass->TransformPoint(Vec3(0.5f * std::sin(a), 1, 0.5f * std::cos(a)));
        out.emplace_back(p.x, p.z);
    }
    return out;
}

/// Distance from p to the polygon's edges, negative outside (the polygon is convex).
float InsideBy(const std::vector<Vec2>& poly, Vec2 p) {
    // The average of the corners is needed only as a point known to be inside, to tell which way
    // each edge's normal must face.
    Vec2 centre(0, 0);
    for (const Vec2& v : poly) centre += v / static_cast<float>(poly.size());
    float best = 1e9f;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        Vec2 n = glm::normalize(Vec2(-(b.y - a.y), b.x - a.x));
        // Flipping the normal inward makes the result independent of the winding order. For a
        // square from (0,0) to (4,4), the point (1,2) is 2, 3, 2 and 1 from the edges, so the
        // answer is 1; (5,2) gives -1. Distances are to the edges' full lines, so (5,5) also gives
        // -1, not the longer distance to the corner.
        if (glm::dot(centre - a, n) < 0) n = -n;
        best = std::min(best, glm::dot(p - a, n));
    }
    return best;
}

// Drops the height; the y of the result holds the world's z, so distances taken from it are
// measured in plan.
Vec2 Ground(const Vec3& p) { return Vec2(p.x, p.z); }

template <typename T>
std::vector<T*> All(const SceneObject& root) {
    std::vector<T*> out;
    root.GetComponentsInChildren(out, true);
    return out;
}

// One level's figures gathered over all its spawners. firstDelay starts huge so that the first
// minimum replaces it, speed becomes the spawners' mean, and strength is the highest one.
struct LevelTotals {
    int enemies = 0;
    float firstDelay = 1e9f;
    float speed = 0;
    float strength = 0;
    std::set<EnermyType> kinds;
};

}  // namespace

// No frame is run here, so the checks see the sections as they are instantiated, before any play
// has changed them.
TEST(Islands, EverySectionHoldsItsForestsRocksFoundationsSpawnersAndCharacter) {
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        TestWorld world;
        SceneObject* level = SceneLoader::Instantiate("Levels/Level" + std::to_string(n));
        ASSERT_NE(level, nullptr);
        auto* lc = level->GetComponent<LevelControl>();
        ASSERT_NE(lc, nullptr);

        // The level's spawner list is exactly the spawners it holds: one left out would never be started.
        std::set<const EnermySpawner*> listed;
        for (const auto& s : lc->enermySpawnerList) {
            ASSERT_TRUE(s.Get()) << "a dangling spawner reference";
            listed.insert(s.Get());
        }
        const auto spawners = All<EnermySpawner>(*level);
        // The set counts a repeated entry once. Equal sizes together with the membership check
        // below prove that the two collections hold the same spawners.
        EXPECT_EQ(listed.size(), spawners.size());
        for (EnermySpawner* s : spawners) {
            EXPECT_TRUE(listed.count(s)) << s->gameObject().name() << " is not in the level's list";
            // A spawner may be given its enemies by either figure, so only the sum has to be
            // positive.
            EXPECT_GT(s->allEnermys + static_cast<int>(s->enermyGroupList.size()), 0) << s->gameObject().name();
        }

        const auto forests = All<TreeSpawner>(*level);
        EXPECT_GE(forests.size(), 3u);
        std::set<std::string> kinds;
        for (TreeSpawner* f : forests) {
            ASSERT_FALSE(f->treeList.empty()) << f->gameObject().name();
            EXPECT_LE(static_cast<int>(f->treeList.size()), f->treeCount) << f->gameObject().name();
            for (size_t i = 0; i < f->treeList.size(); ++i) {
                Tree* t = f->treeList[i].Get();
                ASSERT_NE(t, nullptr) << f->gameObject().name() << " tree " << i;
                kinds.insert(TreeTypeName(t->type));
                const Vec2 p = Ground(t->transform().position());
                EXPECT_LT(glm::length(p - Ground(f->transform().position())), f->Radius) << t->gameObject().name();
                // Comparing with earlier trees only visits each pair once, and those entries have
                // already passed the null check above, so they can be dereferenced.
                for (size_t j = 0; j < i; ++j)
                    EXPECT_GE(glm::length(p - Ground(f->treeList[j].Get()->transform().position())), f->interval)
                        << f->gameObject().name() << " trees " << j << " and " << i;
            }
        }
        // Kinds are collected over all the level's forests, so a single forest may hold just one
        // kind.
        EXPECT_EQ(kinds.size(), 3u) << "a tree kind is missing";

        // A field is a distinct parent node: ten rocks under one parent count as one field.
        std::set<const Transform*> fields;
        for (Stone* s : All<Stone>(*level)) fields.insert(s->transform().parent());
        EXPECT_GE(fields.size(), 2u) << "rock fields";
        EXPECT_GE(All<TowerFoundation>(*level).size(), 3u) << "foundations";

        const auto characters = All<PlayerControl>(*level);
        ASSERT_EQ(characters.size(), 1u);
        // The follow camera's offset is recorded from the scene's camera, which sits for a start at the origin.
        EXPECT_LT(glm::length(characters[0]->transform().position()), 0.01f);
    }
}

// Takes the path graph region that holds the origin as the land the character can walk, then
// measures everything else in the level against that region.
TEST(Islands, WallsKeepThePathGraphOnTheGrassAndEverythingToReachIsReachable) {
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        TestWorld world;
        SceneObject* level = SceneLoader::Instantiate("Levels/Level" + std::to_string(n));
        ASSERT_NE(level, nullptr);
        world.Frames(2);
        NavGrid& nav = NavGrid::Get();
        ASSERT_TRUE(nav.hasGraph());
        GridGraph& g = nav.graph();
        const std::vector<Vec2> grass = GrassPolygon(*level);
        ASSERT_GE(grass.size(), 3u);

        // The character starts at the origin, as the section test above requires, so this cell's
        // region number stands for "reachable from the start". If the cell were blocked there
        // would be no region to compare with, hence the assertion.
        const GridCell start = g.CellAt(Vec3(0, 0, 0));
        ASSERT_TRUE(g.IsWalkable(start));
        const int land = g.RegionOf(start);

        // Walls hold: the ground reachable from the start stays on the grass, clear of its edge by the
        // character's ring, and on the ground collider.
        std::vector<BoxCollider*> ground;
        for (BoxCollider* b : All<BoxCollider>(*level))
            if (b->gameObject().tag() == "Terrain" && !b->isTrigger) ground.push_back(b);
        ASSERT_FALSE(ground.empty()) << "no ground collider";
        int reachable = 0;
        for (int z = 0; z < g.depth(); ++z) {
            for (int x = 0; x < g.width(); ++x) {
                const GridCell c{x, z};
                // Walkable cells of another region are skipped: ground beyond the walls is no leak
                // as long as no path joins it to the start.
                if (!g.IsWalkable(c) || g.RegionOf(c) != land) continue;
                ++reachable;
                const Vec3 p = g.CellCenter(c);
                ASSERT_GT(InsideBy(grass, Ground(p)), 0.3f) << "the walls leak at " << p.x << ", " << p.z;
                bool onGround = false;
                for (BoxCollider* b : ground) {
                    // Working in the box's own space takes its rotation and scale into account, so
                    // the unscaled half sizes apply. With a size of 10 and a centre of 2, local x
                    // may run from -3 to 7. Height is ignored, and one box under the cell is
                    // enough.
                    const Vec3 local = b->transform().InverseTransformPoint(p) - b->center;
                    onGround |= std::fabs(local.x) <= b->size.x / 2 && std::fabs(local.z) <= b->size.z / 2;
                }
                ASSERT_TRUE(onGround) << "no ground under " << p.x << ", " << p.z;
            }
        }
        // Without a lower bound, a start closed in on a few cells would satisfy the loop above.
        // The figure counts graph cells, not world units.
        EXPECT_GT(reachable, 400) << "the island is mostly blocked";

        // Reachable: foundations stand on the start's ground; spawners, the ship's dock, every tree and rock
        // have such ground beside them (to walk from, or to cut, mine and stock from).
        const auto onLand = [&](const Vec3& p) { return g.IsWalkable(g.CellAt(p)) && g.RegionOf(g.CellAt(p)) == land; };
        // For things whose own position may be blocked. The distance runs in plan from p to the
        // centre of the nearest cell found: 1.2 passes with the default limit but fails with the
        // 0.8 asked of spawners.
        const auto besideLand = [&](const Vec3& p, float within = 1.6f) {
            GridCell near{};
            return g.NearestWalkable(p, near, land) && glm::length(Ground(g.CellCenter(near) - p)) < within;
        };
        for (TowerFoundation* f : All<TowerFoundation>(*level))
            EXPECT_TRUE(onLand(f->transform().position())) << f->gameObject().name() << " cannot be reached";
        for (EnermySpawner* s : All<EnermySpawner>(*level)) {
            // Two separate limits: the spawner stands at least half a unit in from the grass edge,
            // and ground joined to the start lies close by.
            EXPECT_GT(InsideBy(grass, Ground(s->transform().position())), 0.5f) << s->gameObject().name();
            EXPECT_TRUE(besideLand(s->transform().position(), 0.8f)) << s->gameObject().name() << " is off the land";
        }
        // A level without a ship passes through here unchecked; which levels must have one is
        // settled in LevelsGetHarderOneAfterTheOther.
        for (TargetShip* s : All<TargetShip>(*level)) {
            EXPECT_TRUE(besideLand(s->transform().position(), 0.7f)) << "the ship's dock cannot be reached";
            Transform* boat = s->transform().Find("Boat");
            ASSERT_NE(boat, nullptr);
            // A negative distance means outside the polygon, so the dock must touch the walkable
            // land while the boat itself lies beyond the grass.
            EXPECT_LT(InsideBy(grass, Ground(boat->position())), 0.0f) << "the boat lies on the grass";
        }
        // Beasts walk their routes and nets lie where the character can lead them.
        for (BirthPoint* b : All<BirthPoint>(*level)) {
            // The birth point's children are the stops of the route, and each must be in the
            // start's region like the birth point itself.
            EXPECT_TRUE(onLand(b->transform().position())) << b->gameObject().name() << " starts off the land";
            for (Transform* p : b->transform().children())
                EXPECT_TRUE(onLand(p->position())) << b->gameObject().name() << "/" << p->gameObject().name() << " at " << p->position().x << ", "
                                               << p->position().z;
        }
        for (TrapSpawner* t : All<TrapSpawner>(*level))
            for (const auto& p : t->trapBirthPoint) {
                ASSERT_TRUE(p.Get());
                EXPECT_TRUE(onLand(p.Get()->position())) << "trap point " << p.Get()->gameObject().name();
            }
        // The beasts' walkable mask agrees with the walls: ground the start reaches is inside it, the water is not.
        if (BoundaryDetection* mask = level->GetComponentInChildren<BoundaryDetection>(true)) {
            // The mask is read explicitly before the first IsEdge query, so the answers below rest
            // on it. A level without a mask skips this block.
            mask->ReadMask();
            EXPECT_FALSE(mask->IsEdge(Vec3(0, 0, 0)));
            for (TowerFoundation* f : All<TowerFoundation>(*level))
                EXPECT_FALSE(mask->IsEdge(f->transform().position())) << f->gameObject().name();
            // The polygon's corners are its outermost points, well beyond the 0.3 margin that the
            // reachable cells keep, so the mask has to exclude them.
            for (const Vec2& v : grass) EXPECT_TRUE(mask->IsEdge(Vec3(v.x, 0, v.y))) << "the grass edge " << v.x << ", " << v.y;
        }
        for (Tree* t : All<Tree>(*level))
            EXPECT_TRUE(besideLand(t->transform().position())) << t->gameObject().name() << " cannot be cut";
        for (Stone* s : All<Stone>(*level))
            EXPECT_TRUE(besideLand(s->transform().position())) << s->gameObject().name() << " cannot be mined";
    }
}

TEST(Islands, ForestsRegrowClearOfTheShoreWalls) {
    // A regrown tree stands anywhere within its forest's radius; a trunk inside a wall could never be
    // felled, and its forest would stop regrowing.
    constexpr float kTrunk = 0.35f;
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        TestWorld world;
        SceneObject* level = SceneLoader::Instantiate("Levels/Level" + std::to_string(n));
        ASSERT_NE(level, nullptr);
        world.Frames(1);
        Transform* shore = level->transform().Find("Shore");
        ASSERT_NE(shore, nullptr);
        std::vector<Collider*> walls;
        shore->gameObject().GetComponentsInChildren(walls, true);
        // An empty wall list would let every probe below pass. Three is the fewest straight walls
        // that can enclose an area.
        ASSERT_GE(walls.size(), 3u);
        std::vector<Collider*> found;
        for (TreeSpawner* s : All<TreeSpawner>(*level)) {
            const Vec3 c = s->transform().position() + Vec3(0, 1, 0);
            // Probes run outward along 16 spokes, 22.5 degrees apart; k = 4 points along +z. Steps
            // of 0.2 are shorter than the trunk's radius, so neighbouring probes on a spoke
            // overlap and a wall crossing it can't slip between them.
            for (int k = 0; k < 16; ++k) {
                const float a = static_cast<float>(k) * 6.2831853f / 16.0f;
                const Vec3 dir(std::cos(a), 0, std::sin(a));
                for (float d = 0; d <= s->Radius; d += 0.2f) {
                    // Emptied before each probe so that only hits at this spot are judged. Hits on
                    // anything but the shore's colliders, such as the ground or standing trees,
                    // are allowed.
                    found.clear();
                    Physics::OverlapSphere(c + dir * d, kTrunk, found);
                    for (Collider* hit : found)
                        ASSERT_EQ(std::find(walls.begin(), walls.end(), hit), walls.end())
                            << s->gameObject().name() << " can regrow into " << hit->gameObject().name();
                }
            }
        }
    }
}

// Gathers one LevelTotals per level first and compares neighbours afterwards, so each level's
// world is gone before the next is built and only plain figures are kept.
TEST(Islands, LevelsGetHarderOneAfterTheOther) {
    std::vector<LevelTotals> totals;
    std::vector<bool> ships;
    for (int n = 1; n <= kLevels; ++n) {
        SCOPED_TRACE("Level" + std::to_string(n));
        TestWorld world;
        SceneObject* level = SceneLoader::Instantiate("Levels/Level" + std::to_string(n));
        ASSERT_NE(level, nullptr);
        LevelTotals t;
        const auto spawners = All<EnermySpawner>(*level);
        ASSERT_FALSE(spawners.empty());
        for (EnermySpawner* s : spawners) {
            SCOPED_TRACE(s->gameObject().name());
            // Also makes front() and back() below valid, and leaves room for a first, a middle and
            // a last group.
            ASSERT_GE(s->enermyGroupList.size(), 3u);
            t.firstDelay = std::min(t.firstDelay, s->startDelay);
            // Each spawner adds its share of the mean: speeds 2 and 4 add 1 and 2, giving 3. A
            // plain sum would make a level look faster just for having more spawners.
            t.speed += s->enermySpawnerSpeed / static_cast<float>(spawners.size());
            t.strength = std::max(t.strength, s->strength);
            // Groups grow over the level and mix more kinds toward its end.
            const auto& first = s->enermyGroupList.front().enermyGroup;
            const auto& last = s->enermyGroupList.back().enermyGroup;
            EXPECT_GT(last.size(), first.size());
            // Putting the groups into sets counts distinct kinds: two monkeys and a gorilla make
            // 2. An equal count passes, as the mix may stay as varied but must not shrink.
            EXPECT_GE(std::set<EnermyType>(last.begin(), last.end()).size(),
                      std::set<EnermyType>(first.begin(), first.end()).size());
            for (const EnermyGroup& g : s->enermyGroupList) {
                t.enemies += static_cast<int>(g.enermyGroup.size());
                t.kinds.insert(g.enermyGroup.begin(), g.enermyGroup.end());
            }
        }
        // These demands add up: a level from the third on must meet this block and the next one.
        if (n >= 2) {
            EXPECT_TRUE(t.kinds.count(EnermyType::RangeMonkey)) << "no stone throwers";
            EXPECT_NE(level->GetComponentInChildren<BeastSpawner>(true), nullptr) << "no beasts";
            EXPECT_FALSE(All<TrapNet>(*level).empty()) << "no trap nets";
        }
        if (n >= 3) {
            EXPECT_TRUE(t.kinds.count(EnermyType::MeleeGorilla)) << "no gorillas";
        }
        totals.push_back(t);
        TargetShip* ship = level->GetComponentInChildren<TargetShip>(true);
        // Recorded for levels without a ship too, so that index n - 1 keeps standing for level n.
        ships.push_back(ship != nullptr);
        if (ship) {
            EXPECT_GT(level->GetComponent<LevelControl>()->needWood, 0) << "a ship that asks for no wood";
        }
    }
    for (size_t i = 1; i < totals.size(); ++i) {
        SCOPED_TRACE("Level" + std::to_string(i + 1) + " after Level" + std::to_string(i));
        EXPECT_GT(totals[i].enemies, totals[i - 1].enemies);
        // Bigger waves come later: more time to build first.
        EXPECT_GT(totals[i].firstDelay, totals[i - 1].firstDelay);
        EXPECT_GT(totals[i].speed, totals[i - 1].speed);
        // The small tolerance lets neighbouring levels share the same strength despite rounding,
        // while a real drop fails. The check after the loop makes sure the strength still rises
        // from the first level to the last.
        EXPECT_GT(totals[i].strength, totals[i - 1].strength - 1e-4f);
    }
    EXPECT_GT(totals.back().strength, totals.front().strength);
    // The list counts from zero, so indexes 2 and 4 are levels 3 and 5.
    EXPECT_TRUE(ships[2] && ships[4]) << "levels 3 and 5 are won by the ship too";
}

TEST(Islands, SpawnerStrengthScalesItsEnemiesAndABadFigureLeavesThemAsTheyAre) {
    struct Case {
        float strength;
        float factor;
    };
    // Zero and negative strengths expect a factor of 1: such a figure must neither wipe out an
    // enemy's health nor turn it negative.
    for (const Case& c : {Case{1.5f, 1.5f}, Case{1.0f, 1.0f}, Case{0.0f, 1.0f}, Case{-2.0f, 1.0f}}) {
        SCOPED_TRACE(c.strength);
        TestWorld world;
        // This enemy is made directly, not through a spawner, so its figures serve as the unscaled
        // baseline.
        SceneObject* base = SceneLoader::Instantiate("Enermys/EnermyMeleeGorilla");
        ASSERT_NE(base, nullptr);
        const EnermyBase& plain = *base->GetComponent<EnermyBase>();
        SceneObject* o = world.Create("Spawner");
        auto* s = o->AddComponent<EnermySpawner>();
        s->strength = c.strength;
        EnermyBase* e = s->CreateEnermy(EnermyType::MeleeGorilla);
        ASSERT_NE(e, nullptr);
        // Scaled figures are rounded to the nearest whole number, halves away from zero: a health
        // of 25 at 1.5 is 37.5 and must become 38, where plain truncation would give 37.
        EXPECT_EQ(e->m_iHP, static_cast<int>(std::lround(plain.m_iHP * c.factor)));
        EXPECT_EQ(e->m_iATK, static_cast<int>(std::lround(plain.m_iATK * c.factor)));
        // The maximum is right as soon as the enemy is created, but current health is compared
        // only after frames have run, to catch a start-up step that would fill it from an unscaled
        // value.
        world.Frames(2);
        EXPECT_EQ(e->currentHP, e->m_iHP) << "the enemy starts with its scaled health";
    }
}

namespace {

/// Plays the first frames of the play scene from stored settings naming `level`; `keepOnly` > 0 empties
/// every other section first. Returns the per-frame cost the scene carries.
struct SceneCost {
    size_t frameHooks = 0;
    size_t colliders = 0;
    // Counted from 1, with 0 for none. If several sections were active it would hold the last,
    // which is why their number is kept as well.
    int activeSection = 0;
    int activeSections = 0;
    // Stays false on each early return, so a caller must check it before comparing the other
    // figures.
    bool ok = false;
};

// Edits the scene's JSON in memory before loading it, so the full and the reduced run differ only
// in the sections removed. A keepOnly of 0 leaves the scene as it is.
SceneCost PlayFirstFrames(int level, int keepOnly) {
    SceneCost cost;
    // The process id keeps test processes running at the same time from overwriting each other's
    // settings.
    const fs::path settings = fs::path(::testing::TempDir()) / ("islands_" + std::to_string(::getpid()) + ".json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Open reads it.
    std::ofstream(settings) << nlohmann::json{{"Level", level}}.dump();
    (void)StoredSettings::Get().Open(settings.string());
    // Exceptions are switched off, so bad JSON comes back as a discarded value for the check
    // below.
    nlohmann::json scene =
        nlohmann::json::parse(ReadText(fs::path(Resources::Root()) / "scenes" / "PlayScene.json"), nullptr, false);
    if (scene.is_discarded()) return cost;
    int section = 0;
    for (auto& o : scene["objects"]) {
        const std::string t = o.value("template", "");
        if (t.rfind("Levels/Level", 0) != 0) continue;
        // Sections are numbered by their order in the scene, not by their template's name. A
        // removed one is replaced by an inactive object without components, and so keeps its place
        // in the list: with keepOnly 2, the first becomes an empty "Level1".
        ++section;
        if (keepOnly > 0 && section != keepOnly) o = {{"name", "Level" + std::to_string(section)}, {"active", false}};
    }
    if (keepOnly > 0) {
        for (auto& o : scene["objects"])
            for (auto& c : o.value("components", nlohmann::json::array()))
                if (c.value("type", "") == "GameScene") {
                    // value() above returns a copy, good only for looking; the change has to go
                    // through o["components"] to reach the scene. The graph reference is moved to
                    // the kept section, for example "@Level3/PathGraph#NavGridArea", because the
                    // emptied ones no longer hold such a node.
                    for (auto& oc : o["components"])
                        if (oc.value("type", "") == "GameScene")
                            oc["pathGraph"] = "@Level" + std::to_string(keepOnly) + "/PathGraph#NavGridArea";
                }
    }
    TestWorld world;
    const Result<void> r = world.LoadJson(scene.dump(), "PlayScene.json");
    EXPECT_TRUE(r.ok()) << r.Message();
    if (!r.ok()) return cost;
    world.Frames(10);
    GameScene* gs = GameScene::instance.Get();
    if (!gs) return cost;
    for (size_t i = 0; i < gs->levels.size(); ++i) {
        if (gs->levels[i] && gs->levels[i].Get()->activeInHierarchy()) {
            ++cost.activeSections;
            cost.activeSection = static_cast<int>(i) + 1;
        }
    }
    // Both counts must be taken here, while the world is still alive; it is torn down when the
    // function returns.
    cost.frameHooks = world.loop().frameHookCount();
    cost.colliders = world.loop().GetSystem<PhysicsWorld>().colliderCount();
    cost.ok = gs->level.Get() != nullptr;
    std::filesystem::remove(settings);
    return cost;
}

}  // namespace

TEST(Islands, OnlyThePlayedSectionIsActiveAndTheOthersCostNothingPerFrame) {
    struct Case {
        int level;
        int section;  // levels past the last section repeat them in order
    };
    // With five sections the one played is (level - 1) % 5 + 1: level 7 gives 2 and level 13 gives
    // 3.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{5, 5}, Case{7, 2}, Case{13, 3}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        const SceneCost full = PlayFirstFrames(c.level, 0);
        ASSERT_TRUE(full.ok);
        EXPECT_EQ(full.activeSections, 1);
        EXPECT_EQ(full.activeSection, c.section);
        // The same scene with every other section emptied: the hooks and colliders are the same.
        const SceneCost alone = PlayFirstFrames(c.level, c.section);
        ASSERT_TRUE(alone.ok);
        // The emptied sections bring no hooks or colliders of their own, so equal counts mean that
        // the inactive sections of the full scene add none either.
        EXPECT_EQ(full.frameHooks, alone.frameHooks);
        EXPECT_EQ(full.colliders, alone.colliders);
        // Two nearly empty worlds would also agree with each other, so this makes sure the played
        // section was really loaded.
        EXPECT_GT(full.colliders, 20u) << "the played section's ground, walls, trees and rocks";
    }
}
