// Spawner timing and the level's waves, kills and result.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/enemies/EnemyScene.h"
#include "game/resources/DropItemBase.h"

using enemytest::EnemyScene;
using enemytest::G;
using enemytest::M;
using enemytest::R;
using engine::SceneObject;
using engine::Vec3;

// Uses the default timing of AddSpawner: 10 s before the first group, 1 s between enemies and 5 s
// before the next group. RunUntil returns the seconds it took, so each figure is measured from the
// event before it.
TEST(EnermySpawner, ReleasesAfterItsStartDelayOneBySoneAndTheNextGroupAfterTheGroupDelay) {
    EnemyScene s;
    s.AddSpawner(Vec3(0, 0, 8), {{M, M}, {G}});
    s.StartLevel();

    const double first = s.RunUntil([&] { return s.Enemies().size() == 1; }, 12);
    EXPECT_NEAR(first, 10.0, 0.05) << "the first monkey comes about 10 s after the start";
    const double second = s.RunUntil([&] { return s.Enemies().size() == 2; }, 2);
    EXPECT_NEAR(second, 1.0, 0.05) << "the second one second later";

    s.world->Simulate(2);
    // KillAlive returns how many it killed. Both monkeys must be out first, because the group
    // delay counts from the clearing of the whole wave.
    ASSERT_EQ(s.KillAlive(), 2);
    EXPECT_EQ(s.level->currentWave, 1);
    const double gorilla = s.RunUntil([&] { return s.Alive().size() == 1; }, 7);
    EXPECT_NEAR(gorilla, 5.0, 0.05) << "the gorilla comes 5 s after the wave was cleared";
    EXPECT_EQ(s.Alive()[0]->gameObject().name(), "MeleeGorilla");
}

TEST(EnermySpawner, ReleasesTheEnemiesItMadeAtTheStartAndBuildsNothingMidFight) {
    EnemyScene s;
    auto* a = s.AddSpawner(Vec3(-4, 0, 20), {{M, R}, {G}}, 0.5f, 0.2f, 20);
    s.StartLevel();
    s.world->Frame();
    EXPECT_TRUE(s.Enemies().empty()) << "made ahead, none shows before its release";
    // Taken after the first frame, when the enemies exist but are hidden. The same figure after
    // the release means they were switched on and not created then.
    const uint64_t made = s.world->loop().objectsCreated();
    ASSERT_GE(s.RunUntil([&] { return s.Alive().size() == 2; }, 2), 0);
    EXPECT_EQ(s.world->loop().objectsCreated(), made);
    s.world->Frame();
    std::vector<std::string> names;
    for (auto* e : s.Alive()) {
        names.push_back(e->gameObject().name());
        EXPECT_EQ(e->parent.Get(), a) << "its spawner is the one it reports to";
        EXPECT_EQ(e->transform().parent(), &a->transform());
        EXPECT_EQ(e->currentHP, e->m_iHP) << "it starts when it is released";
    }
    // Sorted because the order in which Alive() lists the two does not matter here.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MeleeMonKey", "RangeMonkey"}));
    ASSERT_EQ(s.KillAlive(), 2);
    ASSERT_GE(s.RunUntil([&] { return s.Alive().size() == 1; }, 2), 0);
    EXPECT_EQ(s.Alive()[0]->gameObject().name(), "MeleeGorilla");
}

// Wave n adds up group n of every spawner: 3 + 4 = 7 for the first, and 2 + 0 = 2 for the second,
// as the other spawner has one group only. An index outside the groups, negative ones included,
// counts 0.
TEST(EnermySpawner, GroupCountsAndTheWavesTheyMake) {
    EnemyScene s;
    auto* a = s.AddSpawner(Vec3(-4, 0, 8), {{M, M, M}, {M, R}}, 0.1f, 0.5f, 20);
    auto* b = s.AddSpawner(Vec3(4, 0, 8), {{G, M, M, M}}, 0.1f, 0.5f, 20);
    EXPECT_EQ(a->GetWaveCount(1), 2);
    EXPECT_EQ(a->GetWaveCount(5), 0);
    EXPECT_EQ(a->GetWaveCount(-1), 0);
    s.StartLevel();
    EXPECT_EQ(s.level->enermyWaveList, (std::vector<int>{7, 2}));
    EXPECT_EQ(s.level->levelEnermyCount, 9);
    EXPECT_EQ(b->allEnermys, 4);

    s.level->GameStart();  // a second start changes nothing
    EXPECT_EQ(s.level->levelEnermyCount, 9);
    EXPECT_EQ(s.level->enermyWaveList.size(), 2u);
}

// The wave belongs to the level, not to a spawner: the next group waits for all 3 + 4 = 7 first
// enemies, whichever spawner released them.
TEST(LevelControl, TheNextGroupComesAtTheSeventhKillAndTheWinOneSecondAfterTheNinth) {
    EnemyScene s;
    auto* a = s.AddSpawner(Vec3(-4, 0, 8), {{M, M, M}, {M, M}}, 0.1f, 0.5f, 20);
    auto* b = s.AddSpawner(Vec3(4, 0, 8), {{M, M, M, M}}, 0.1f, 0.5f, 20);
    s.StartLevel();
    s.world->Simulate(1);
    std::vector<game::EnermyBase*> first = s.Alive();
    ASSERT_EQ(first.size(), 7u);
    // Six kills leave the wave one short, so the wave number must stay 0 and no spawner may have
    // been signalled yet.
    for (size_t i = 0; i < 6; ++i) first[i]->Harm(1000, &s.player->transform(), game::TargetType::Player);
    EXPECT_EQ(s.level->currentWave, 0);
    EXPECT_EQ(a->pendingGroupSignals + b->pendingGroupSignals, 0);
    first[6]->Harm(1000, &s.player->transform(), game::TargetType::Player);
    EXPECT_EQ(s.level->currentWave, 1) << "the seventh kill completes the first wave";
    // The count within the wave starts again at 0, while killEnermyCount goes on over the whole
    // level up to 9.
    EXPECT_EQ(s.level->currentKillWaveCount, 0);
    EXPECT_EQ(a->pendingGroupSignals, 1);
    EXPECT_EQ(b->pendingGroupSignals, 1) << "every spawner is told, also one without a next group";

    // Long enough for the 0.5 s group delay and the release of both monkeys.
    s.world->Simulate(1.5);
    ASSERT_EQ(s.Alive().size(), 2u);
    s.KillAlive();
    EXPECT_EQ(s.level->killEnermyCount, 9);
    EXPECT_EQ(s.level->currentWave, 2);
    EXPECT_TRUE(s.level->isLevelWon);
    // isLevelWon is set with the last kill, but the result waits: still none at 0.95 s, there at
    // 1.05 s.
    s.world->Simulate(0.95);
    EXPECT_FALSE(s.Won());
    s.world->Simulate(0.1);
    EXPECT_TRUE(s.Won()) << "the result follows one second after the last kill";
    EXPECT_TRUE(s.player->isOver);
    EXPECT_EQ(s.gm->gp, game::GamePhase::GameOver);
}

TEST(LevelControl, AKillAfterTheCharacterDiedCountsButDoesNotWin) {
    EnemyScene s;
    s.AddSpawner(Vec3(0, 0, 8), {{M, M}}, 0.1f, 0.5f, 20);
    s.StartLevel();
    s.world->Simulate(0.5);
    ASSERT_EQ(s.Alive().size(), 2u);
    // The character has to die before the last kills, as the level decides about the win at the
    // moment of the last one.
    s.player->Harm(10000);
    ASSERT_TRUE(s.player->isDie);
    s.KillAlive();
    EXPECT_EQ(s.level->killEnermyCount, 2);
    EXPECT_EQ(s.level->currentWave, 1);
    EXPECT_FALSE(s.level->isLevelWon);
    // Far longer than the one second a win would take, so a late win would show here.
    s.world->Simulate(5);
    EXPECT_TRUE(s.Lost());
    EXPECT_FALSE(s.Won()) << "one result per level, and it is the loss";
}

TEST(LevelControl, TheLastEnemysDropFliesToTheCharacterWithTheOthers) {
    // Seeds where the last death drops something; either way every drop lying around is pulled.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
        EnemyScene s(seed);
        s.AddSpawner(Vec3(0, 0, 3), {{M, M, M, M}}, 0.1f, 0.5f, 20);
        s.StartLevel();
        s.world->Simulate(0.5);
        s.KillAlive();
        // One frame after the last kill the drops must already be marked as picked up, well before
        // the result comes.
        s.world->Frame();
        std::vector<SceneObject*> lying;
        for (const char* tag : {"Coin", "Heath"}) {
            std::vector<SceneObject*> found;
            s.world->loop().FindAllWithTag(tag, found);
            lying.insert(lying.end(), found.begin(), found.end());
        }
        for (SceneObject* o : lying) {
            auto* d = o->GetComponent<game::DropItemBase>();
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->m_bIsPickedUp) << "seed " << seed << ": " << o->name() << " is left lying";
        }
    }
}

namespace {

// One level that has to end in a win: the groups of its first spawner, how long each enemy lives,
// and how many deaths are reported without an enemy.
struct EndCase {
    const char* name;
    std::vector<std::vector<game::EnermyType>> groups;
    /// Kill each enemy this many seconds after it appears.
    float killAfter;
    // Calls to EnermyDie() made right after the start, before an enemy has been killed.
    int extraReports;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of EndCase.
// Failures then print the case name instead of the raw bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class LevelStillEnds : public ::testing::TestWithParam<EndCase> {};

}  // namespace

// Each of these once left a level that could never be won by kills.
TEST_P(LevelStillEnds, ByKillingEveryWave) {
    const EndCase& c = GetParam();
    EnemyScene s;
    s.AddSpawner(Vec3(0, 0, 6), c.groups, 0.5f, 0.5f, 0.5f);
    // This spawner adds one monkey to the first wave, so a case whose own first group is empty
    // still has 0 + 1 = 1 enemy to kill there.
    s.AddSpawner(Vec3(3, 0, 6), {{M}}, 0.5f, 0.5f, 0.5f);
    s.StartLevel();
    for (int i = 0; i < c.extraReports; ++i) s.level->EnermyDie();
    // Counts how often the check below has seen each enemy alive. At 60 frames per second 0.05 s
    // gives a limit of 3, so the enemy is killed on the fourth look; 0.3 s gives 18.
    std::map<game::EnermyBase*, int> age;
    const double t = s.RunUntil(
        [&] {
            for (auto* e : s.Alive())
                if (++age[e] > static_cast<int>(c.killAfter * 60))
                    e->Harm(1000, &s.player->transform(), game::TargetType::Player);
            return s.Won();
        },
        60);
    // RunUntil returns a negative value when the 60 s pass without a win; the message then tells
    // at which kill and wave the level stood.
    EXPECT_GE(t, 0) << c.name << ": kills " << s.level->killEnermyCount << " of " << s.level->levelEnermyCount
                    << ", wave " << s.level->currentWave;
}

// The first case kills a monkey before the next of its group is out, so nobody is alive although
// the wave is unfinished. The others give a wave nothing from the first spawner, name a kind that
// cannot be made, or report one death too many. The last argument turns the case name into the
// test name, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Waves, LevelStillEnds,
    ::testing::Values(EndCase{"KilledRightAfterAppearing", {{M}, {M, M}, {G}}, 0.05f, 0},
                      EndCase{"AnEmptyWaveBetween", {{M}, {}, {M}}, 0.3f, 0},
                      EndCase{"AnEmptyFirstWave", {{}, {M}}, 0.3f, 0},
                      EndCase{"AKindWithoutTemplate", {{M, static_cast<game::EnermyType>(7)}, {M}}, 0.3f, 0},
                      EndCase{"AnExtraDeathReport", {{M, M}, {M}}, 0.3f, 1}),
    [](const ::testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });

TEST(EnermySpawner, ARangedMonkeyTargetsTheFirstCompletedTowerOrElseTheCharacter) {
    EnemyScene s;
    // The 100 s start delay keeps the spawner from releasing by itself; the enemies come from the
    // direct CreateEnermy calls.
    auto* sp = s.AddSpawner(Vec3(0, 0, 8), {{R}}, 100, 5, 1);
    s.StartLevel();
    game::EnermyBase* alone = sp->CreateEnermy(R);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->currentTarget.Get(), &s.player->transform());
    EXPECT_EQ(alone->targetType, game::TargetType::Player);

    SceneObject* far = s.world->Create("TowerFar", &s.section->transform());
    // From the spawner at z = 8 this tower is about 12.8 units away and the other one 2, so
    // choosing by distance would give the other result.
    far->transform().SetPosition(Vec3(10, 0, 0));
    SceneObject* near = s.world->Create("TowerNear", &s.section->transform());
    near->transform().SetPosition(Vec3(0, 0, 6));
    s.level->towerList->emplace_back(far);
    s.level->towerList->emplace_back(near);
    // Sent once the list is filled. The thrower made after it picks a tower, while the one made
    // before had only the character to aim at.
    s.level->SendTowerMessege();
    game::EnermyBase* thrower = sp->CreateEnermy(R);
    ASSERT_NE(thrower, nullptr);
    EXPECT_EQ(thrower->currentTarget.Get(), &far->transform()) << "the earliest tower, not the nearest";
    EXPECT_EQ(thrower->targetType, game::TargetType::Tower);
    // The character is remembered even while a tower is the target.
    EXPECT_EQ(thrower->bufferPlayerTarget.Get(), s.player);
    game::EnermyBase* melee = sp->CreateEnermy(M);
    EXPECT_EQ(melee->currentTarget.Get(), &s.player->transform()) << "melee enemies always go for the character";
}
