// The ship and the rage played through the real host program, headless, with committed input scripts.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include "LevelRun.h"

using namespace level_e2e;

namespace {

int Int(const nlohmann::json& s, const char* key) { return s.contains(key) && s[key].is_number() ? s[key].get<int>() : -1; }

}  // namespace

// Fells the northern forest, walks onto the dock, hands the wood over and rows away.
TEST(ShipEscape, CarryingTheWoodToTheShipWinsByRowingAway) {
    Scratch dir("ship");
    const HostRun run = Host(PlayArgs(dir / "settings.json", Script("ship.jsonl"), dir / "state.jsonl", 21));
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<Sample> samples = ReadStream(dir / "state.jsonl");

    EXPECT_GE(MaxOf(samples, "wood"), 30) << "the level's ship needs 30 pieces";
    // Rowing starts as the phase turns GameOver; the result follows.
    const auto rowing = FirstTime(samples, [](const nlohmann::json& s) { return Int(s, "phase") == 3; });
    ASSERT_TRUE(rowing.has_value()) << "the ship never left";
    const auto won = FirstTime(samples, [](const nlohmann::json& s) {
        return s.contains("result") && s["result"] == "success";
    });
    ASSERT_TRUE(won.has_value());
    EXPECT_NEAR(*won - *rowing, 3.0, 0.1);
    EXPECT_FALSE(FirstTime(samples, [](const nlohmann::json& s) {
                     return s.contains("result") && s["result"] == "fail";
                 }).has_value());

    // The pieces went aboard: the character rows away with what it had beyond the requirement.
    const nlohmann::json& last = samples.back().state;
    EXPECT_LT(Int(last, "wood"), MaxOf(samples, "wood") - 29);
    EXPECT_GT(last["z"].get<double>(), 18.0) << "out on the water";
}

// Stands in the middle of the island and fights the first waves as they come.
TEST(RageSkill, FightingFillsTheBarAndTheSkillKillsAroundTheCharacter) {
    Scratch dir("rage");
    const HostRun run = Host(PlayArgs(dir / "settings.json", Script("rage.jsonl"), dir / "state.jsonl", 58));
    ASSERT_EQ(run.code, 0) << run.output;
    const std::vector<Sample> samples = ReadStream(dir / "state.jsonl");

    const auto released = FirstTime(samples, [](const nlohmann::json& s) { return s.value("skill", false); });
    ASSERT_TRUE(released.has_value()) << "the bar never filled";
    int killsAtRelease = -1, rageAtRelease = -1;
    for (const Sample& s : samples)
        if (s.t == *released) {
            killsAtRelease = Int(s.state, "kills");
            rageAtRelease = Int(s.state, "rage");
        }
    EXPECT_EQ(rageAtRelease, 50);
    EXPECT_GT(killsAtRelease, 0) << "rage comes from fighting";
    // Enemies around the character fall while it spins.
    int killsDuringSkill = 0;
    double ended = 0;
    for (const Sample& s : samples) {
        if (s.t <= *released) continue;
        if (!s.state.value("skill", false)) {
            ended = s.t;
            break;
        }
        killsDuringSkill = Int(s.state, "kills") - killsAtRelease;
    }
    EXPECT_GE(killsDuringSkill, 2);
    ASSERT_GT(ended, 0) << "the skill never ended";
    EXPECT_GT(ended - *released, 4.0) << "51 drain steps of a little over 0.08 s";
    EXPECT_GT(Int(samples.back().state, "hp"), 0);
    EXPECT_FALSE(FirstTime(samples, [](const nlohmann::json& s) { return s.contains("result"); }).has_value());
}
