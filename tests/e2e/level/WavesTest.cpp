// The first level's waves played through the real host program, headless, with committed input scripts.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include "LevelRun.h"

using namespace level_e2e;

namespace {

int Int(const nlohmann::json& s, const char* key) { return s.contains(key) && s[key].is_number() ? s[key].get<int>() : -1; }
bool Result(const nlohmann::json& s, const char* r) { return s.contains("result") && s["result"] == r; }

}  // namespace

// Fights every wave where it comes, steps out to the stone throwers that keep their distance, wins,
// and takes the reward to the next level.
TEST(Waves, KillingEveryWaveWinsAndNextStoresLevelTwoWithTheReward) {
    Scratch dir("waves_win");
    const HostRun run = Host(PlayArgs(dir / "settings.json", Script("waves_win.jsonl"), dir / "state.jsonl", 100));
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<Sample> samples = ReadStream(dir / "state.jsonl");

    const auto start = FirstTime(samples, [](const nlohmann::json& s) { return Int(s, "enemies") > 0; });
    ASSERT_TRUE(start.has_value());
    const nlohmann::json atStart = samples.front().state;
    const auto firstEnemy = FirstTime(samples, [](const nlohmann::json& s) { return Int(s, "alive") > 0; });
    ASSERT_TRUE(firstEnemy.has_value());
    EXPECT_GT(*firstEnemy - *start, 20) << "time to build before the first monkey";
    EXPECT_GE(MaxOf(samples, "waves"), 3);
    EXPECT_GE(MaxOf(samples, "alive"), 6) << "later waves are larger";

    const auto won = FirstTime(samples, [](const nlohmann::json& s) { return Result(s, "success"); });
    ASSERT_TRUE(won.has_value()) << "kills " << MaxOf(samples, "kills") << " of " << MaxOf(samples, "enemies");
    const auto allDead = FirstTime(samples, [](const nlohmann::json& s) {
        return Int(s, "kills") > 0 && Int(s, "kills") == Int(s, "enemies");
    });
    ASSERT_TRUE(allDead.has_value());
    EXPECT_NEAR(*won - *allDead, 1.0, 0.1) << "the result follows the last kill";
    EXPECT_FALSE(FirstTime(samples, [](const nlohmann::json& s) { return Result(s, "fail"); }).has_value());
    int reward = 0, moneyAtWin = 0;
    for (const Sample& s : samples)
        if (Result(s.state, "success")) {
            reward = Int(s.state, "reward");
            moneyAtWin = Int(s.state, "money");
            break;
        }
    EXPECT_GT(reward, 0);
    EXPECT_GT(moneyAtWin, Int(atStart, "money")) << "coins from the fallen were collected";

    // "next" reloads the play scene on level 2 and stores it with the reward.
    EXPECT_EQ(Int(samples.back().state, "level"), 2);
    const nlohmann::json stored = nlohmann::json::parse(ReadFile(dir / "settings.json"));
    EXPECT_EQ(stored.value("Level", 0), 2);
    const nlohmann::json store = nlohmann::json::parse(stored.value("data_center", std::string("{}")));
    ASSERT_TRUE(store.contains("values") && !store["values"].empty());
    EXPECT_EQ(store["values"][0].get<int>(), moneyAtWin + reward);
}

// Never touches the screen after the start: the character swings at what comes in front of it, but the
// stone throwers out of its reach wear it down.
TEST(Waves, StandingStillTheEnemiesKillTheCharacter) {
    Scratch dir("waves_still");
    const HostRun run = Host(PlayArgs(dir / "settings.json", Script("stand_still.jsonl"), dir / "state.jsonl", 200));
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<Sample> samples = ReadStream(dir / "state.jsonl");
    const auto dead = FirstTime(samples, [](const nlohmann::json& s) { return Int(s, "hp") == 0; });
    ASSERT_TRUE(dead.has_value()) << "the character survived with " << Int(samples.back().state, "hp");
    const auto lost = FirstTime(samples, [](const nlohmann::json& s) { return Result(s, "fail"); });
    ASSERT_TRUE(lost.has_value());
    EXPECT_NEAR(*lost - *dead, 2.8, 0.2);
    EXPECT_FALSE(FirstTime(samples, [](const nlohmann::json& s) { return Result(s, "success"); }).has_value());
    EXPECT_GT(MaxOf(samples, "kills"), 0) << "it fought back";
    EXPECT_LT(MaxOf(samples, "kills"), MaxOf(samples, "enemies"));
}
