// Building a tower through the touch path of the real program, then watching it defend the level.
#include <gtest/gtest.h>

#include "LevelRun.h"

using namespace level_e2e;

TEST(TowerE2E, AnArrowTowerBuiltFromFelledWoodStandsAndTheArrivingEnemiesFall) {
    Scratch dir("tower");
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("tower.jsonl"), dir / "state.jsonl", 70));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    const auto built = FirstTime(samples, [](const nlohmann::json& s) { return s.value("towers", 0) == 1; });
    ASSERT_TRUE(built.has_value()) << samples.back().state.dump();
    // Chosen at 9.5 s; ten pieces at eight a second take a little over a second.
    EXPECT_GT(*built, 9.5);
    EXPECT_LT(*built, 12.0);
    // The wood went into it: ten pieces fewer than the most carried before.
    const int carried = MaxOf(samples, "wood", *built - 2.0);
    int after = -1;
    for (const Sample& s : samples)
        if (s.t >= *built) {
            after = s.state.value("wood", -1);
            break;
        }
    EXPECT_EQ(after, carried - 10);
    // Enemies come after the tower stands, and fall while it keeps standing.
    const auto arrive = FirstTime(samples, [](const nlohmann::json& s) { return s.value("alive", 0) > 0; });
    ASSERT_TRUE(arrive.has_value());
    EXPECT_GT(*arrive, *built);
    const int early = MaxOf(samples, "kills", *arrive + 10);
    const int late = MaxOf(samples, "kills");
    EXPECT_GE(early, 1);
    EXPECT_GT(late, early);
    for (const Sample& s : samples)
        if (s.t > *built) {
            EXPECT_EQ(s.state.value("towers", 0), 1) << "at t=" << s.t;
        }
}
