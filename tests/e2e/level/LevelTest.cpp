// The first level played end to end: the real host program, headless, with committed input scripts,
// judged by its state stream.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <cmath>

#include "LevelRun.h"

using namespace level_e2e;

namespace {

int Phase(const nlohmann::json& s) {
    return s.contains("phase") ? s["phase"].get<int>() : -1;
}

std::string AssetsRoot() {
    const char* env = std::getenv("TIMBERHOLD_ASSETS");
    return env && *env ? env : std::string(TIMBERHOLD_SOURCE_DIR) + "/assets";
}

/// Number of levels in the shipped game data.
int ShippedLevels() {
    const std::string root = AssetsRoot();
    nlohmann::json gd = nlohmann::json::parse(ReadFile(root + "/resources/game_data.json"), nullptr, false);
    if (gd.is_discarded() || !gd.contains("levels")) return 0;
    // Levels count by distinct id, as the game counts them.
    std::vector<int> ids;
    for (const auto& l : gd["levels"]) {
        const int id = l.value("id", 0);
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return static_cast<int>(ids.size());
}

/// The grass top of the first level's island: a lathed polygon, scaled into an ellipse.
struct Island {
    double cx = 0, cz = 0, rx = 0, rz = 0;
    int sides = 0;
};

Island GrassOfTheFirstLevel() {
    Island is;
    const nlohmann::json level =
        nlohmann::json::parse(ReadFile(AssetsRoot() + "/resources/Levels/Level1.json"), nullptr, false);
    if (level.is_discarded()) return is;
    for (const auto& c : level.value("children", nlohmann::json::array())) {
        if (c.value("name", "") != "Terrain") continue;
        for (const auto& g : c.value("children", nlohmann::json::array())) {
            if (g.value("name", "") != "Grass") continue;
            const auto& t = g["transform"];
            is.cx = t["position"][0].get<double>();
            is.cz = t["position"][2].get<double>();
            // The cylinder primitive has radius 0.5.
            is.rx = 0.5 * t["scale"][0].get<double>();
            is.rz = 0.5 * t["scale"][2].get<double>();
            const std::string mesh = g["components"][0].value("mesh", "");
            is.sides = std::atoi(mesh.substr(mesh.find(':') + 1).c_str());
        }
    }
    return is;
}

std::string StoreWithMoney(int money) {
    // The item store as the game keeps it: its JSON text under "data_center".
    nlohmann::json items = {{"keys", {"Money"}}, {"values", {money}}};
    return items.dump();
}

}  // namespace

TEST(LevelE2E, StartMovesPrepareToStartAfterHalfASecondAndTheFirstTouchToPlay) {
    Scratch dir("phases");
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("phases.jsonl"), dir / "state.jsonl", 10));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty()) << r.output;

    const auto prepare = FirstTime(samples, [](const nlohmann::json& s) { return Phase(s) == 0; });
    const auto start = FirstTime(samples, [](const nlohmann::json& s) { return Phase(s) == 1; });
    const auto play = FirstTime(samples, [](const nlohmann::json& s) { return Phase(s) == 2; });
    ASSERT_TRUE(prepare && start && play) << "phases seen: prepare " << prepare.has_value() << ", start "
                                          << start.has_value() << ", play " << play.has_value();
    // The touch at 0.3 s (Prepare) and the one at 1.2 s (during the camera move) change nothing.
    EXPECT_LT(*prepare, 0.3);
    // The press lands at 1.0 s; the camera move takes 0.5 s and the phase follows at its end.
    EXPECT_GE(*start, 1.45);
    EXPECT_LE(*start, 1.6);
    // Play comes with the touch at 2.5 s, not with the one during the move.
    EXPECT_GE(*play, 2.5);
    EXPECT_LE(*play, 2.55);
    // The run stays in the play scene, in section 1 of level 1, and never goes back a phase.
    int last = 0;
    for (const Sample& s : samples) {
        if (Phase(s.state) < 0) continue;
        EXPECT_GE(Phase(s.state), last) << "at t=" << s.t;
        last = Phase(s.state);
    }
    EXPECT_EQ(samples.back().state.value("scene", ""), "PlayScene");
    EXPECT_EQ(samples.back().state.value("level", 0), 1);
    EXPECT_EQ(samples.back().state.value("section", 0), 1);
}

TEST(LevelE2E, StandingInAForestFellsTreesAndCarriesTenWoodWithinAMinute) {
    Scratch dir("forest");
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("forest.jsonl"), dir / "state.jsonl", 62));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(MaxOf(samples, "wood", 60.0), 10) << "the last line: " << samples.back().state.dump();
    EXPECT_EQ(MaxOf(samples, "stone"), 0);
    // It walked there: the character left the start point toward the forest ahead (+z).
    const auto walked = FirstTime(samples, [](const nlohmann::json& s) { return s.value("z", 0.0) > 3.0; });
    EXPECT_TRUE(walked.has_value()) << samples.back().state.dump();
    // Nothing in this level takes wood, so the carried count never falls.
    int prev = 0;
    for (const Sample& s : samples) {
        if (!s.changed.contains("wood")) continue;
        const int w = s.changed["wood"].get<int>();
        EXPECT_GE(w, prev) << "at t=" << s.t;
        prev = w;
    }
}

TEST(LevelE2E, MiningARockFieldGivesStone) {
    Scratch dir("rocks");
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("rocks.jsonl"), dir / "state.jsonl", 46));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_GE(MaxOf(samples, "stone"), 2) << samples.back().state.dump();
}

TEST(LevelE2E, WalkingIntoEveryCornerOfTheIslandKeepsTheCharacterOnTheGrass) {
    const Island is = GrassOfTheFirstLevel();
    ASSERT_GT(is.sides, 2);
    ASSERT_GT(is.rx, 0);
    Scratch dir("corners");
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("corners.jsonl"), dir / "state.jsonl", 46));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    // Inside the ellipse that the polygon's edges touch, with room for the character's ring.
    const double limit = std::cos(3.14159265 / is.sides) - 0.25 / std::min(is.rx, is.rz);
    int corners = 0;
    bool seen[4] = {};
    double worst = 0;
    const Sample* at = nullptr;
    for (const Sample& s : samples) {
        if (!s.state.contains("x") || !s.state.contains("z")) continue;
        const double x = s.state["x"].get<double>() - is.cx, z = s.state["z"].get<double>() - is.cz;
        const double e = std::hypot(x / is.rx, z / is.rz);
        if (e > worst) worst = e, at = &s;
        if (e > 0.85) seen[(x > 0 ? 1 : 0) + (z > 0 ? 2 : 0)] = true;
    }
    ASSERT_NE(at, nullptr) << "the stream never gave the character's position";
    EXPECT_LE(worst, limit) << "off the grass at " << at->state.dump() << ", t=" << at->t;
    for (bool b : seen) corners += b;
    EXPECT_EQ(corners, 4) << "the script no longer reaches every corner";
}

TEST(LevelE2E, TheSameSeedAndScriptGiveTheSameStream) {
    Scratch dir("determinism");
    std::string streams[2];
    for (int i = 0; i < 2; ++i) {
        const std::string state = "state" + std::to_string(i) + ".jsonl";
        const std::string settings = "settings" + std::to_string(i) + ".json";
        const HostRun r = Host(PlayArgs(dir / settings, Script("forest.jsonl"), dir / state, 30, 7));
        ASSERT_EQ(r.code, 0) << r.output;
        streams[i] = ReadFile(dir / state);
    }
    ASSERT_GT(streams[0].size(), 100u);
    // The stream must have seen the game do something, or identical output proves nothing.
    EXPECT_NE(streams[0].find("\"wood\""), std::string::npos);
    EXPECT_EQ(streams[0], streams[1]);
}

TEST(LevelE2E, ASecondLaunchKeepsMoneyAndLevel) {
    Scratch dir("persist");
    nlohmann::json settings = {{"Level", 3}, {"data_center", StoreWithMoney(120)}};
    dir.Write("settings.json", settings.dump());
    // The debug panel behind the settings flies a random reward of 50..199 coins into the money, saved at
    // once.
    dir.Write("coins.jsonl",
              "{\"t\":0.3,\"press\":\"GameManager.ShowSettings\"}\n"
              "{\"t\":0.6,\"press\":\"DebugPanel.Open\"}\n"
              "{\"t\":0.9,\"press\":\"PlayUI.TestFlyMoney\"}\n"
              "{\"t\":4,\"quit\":true}\n");
    const HostRun first =
        Host(PlayArgs(dir / "settings.json", (dir / "coins.jsonl").string(), dir / "first.jsonl", 6) + " --debug");
    ASSERT_EQ(first.code, 0) << first.output;
    const auto a = ReadStream(dir / "first.jsonl");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().state.value("money", -1), 120);
    const int earned = a.back().state.value("money", -1);
    EXPECT_GE(earned, 120 + 50);
    EXPECT_LE(earned, 120 + 199);
    EXPECT_EQ(a.back().state.value("level", 0), 3);

    const HostRun second = Host(PlayArgs(dir / "settings.json", "", dir / "second.jsonl", 1));
    ASSERT_EQ(second.code, 0) << second.output;
    const auto b = ReadStream(dir / "second.jsonl");
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.front().state.value("money", -1), earned);
    EXPECT_EQ(b.back().state.value("level", 0), 3);
}

TEST(LevelE2E, TheFirstStateLineCarriesTheStoredLevelFromTheBootScene) {
    Scratch dir("first_line");
    dir.Write("settings.json", nlohmann::json({{"Level", 3}}).dump());
    const HostRun r = Host("--headless --seconds 1 --settings " + (dir / "settings.json").string() + " --state " +
                           (dir / "state.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front().state.value("level", 0), 3) << samples.front().state.dump();
    for (const Sample& s : samples) EXPECT_EQ(s.state.value("level", 0), 3) << "t=" << s.t;
}

TEST(LevelE2E, TheTestPanelOpensOnlyInADebugRun) {
    Scratch dir("debug_panel");
    dir.Write("coins.jsonl",
              "{\"t\":0.3,\"press\":\"GameManager.ShowSettings\"}\n"
              "{\"t\":0.6,\"press\":\"DebugPanel.Open\"}\n"
              "{\"t\":0.9,\"press\":\"PlayUI.TestFlyMoney\"}\n"
              "{\"t\":4,\"quit\":true}\n");
    for (bool debug : {false, true}) {
        const std::string settings = debug ? "debug.json" : "player.json";
        const HostRun r = Host(PlayArgs(dir / settings, (dir / "coins.jsonl").string(), dir / "state.jsonl", 6) +
                               (debug ? " --debug" : ""));
        ASSERT_EQ(r.code, 0) << r.output;
        const auto samples = ReadStream(dir / "state.jsonl");
        ASSERT_FALSE(samples.empty());
        EXPECT_EQ(samples.back().state.value("money", -1) > 0, debug) << r.output;
        EXPECT_EQ(r.output.find("no active button bound to PlayUI.TestFlyMoney") == std::string::npos, debug)
            << r.output;
    }
}

TEST(LevelE2E, ALevelPastTheLastPlaysTheFirstSectionAndReportsTheLevel) {
    const int n = ShippedLevels();
    ASSERT_GT(n, 0);
    Scratch dir("wrap");
    dir.Write("settings.json", nlohmann::json({{"Level", n + 1}}).dump());
    const HostRun r = Host(PlayArgs(dir / "settings.json", "", dir / "state.jsonl", 1));
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().state.value("level", 0), n + 1);
    EXPECT_EQ(samples.back().state.value("section", 0), 1);
    EXPECT_EQ(samples.back().state.value("phase", -1), 0);
}
