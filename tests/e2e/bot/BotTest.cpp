// The built-in bot played through the real host program: it wins the first level through the touch
// path, goes on or starts over after a result, and writes a report whose two files agree.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HostProcess.h"

namespace {

namespace fs = std::filesystem;
using test_support::HostRun;
using Json = nlohmann::json;

HostRun Host(const std::string& args) { return test_support::RunProgram(TIMBERHOLD_BIN, args); }

std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The state stream folded frame by frame into the full state after each line.
std::vector<Json> States(const fs::path& p) {
    std::vector<Json> out;
    Json state = Json::object();
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        state.update(Json::parse(line));
        out.push_back(state);
    }
    return out;
}

/// Rows of the Markdown table: the cells of each line that starts with "| <digit>".
std::vector<std::vector<std::string>> TableRows(const std::string& md) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(md);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 3 || line[0] != '|' || !std::isdigit(static_cast<unsigned char>(line[2]))) continue;
        std::vector<std::string> cells;
        std::istringstream cs(line.substr(1));
        for (std::string c; std::getline(cs, c, '|');) {
            const size_t a = c.find_first_not_of(' '), b = c.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? "" : c.substr(a, b - a + 1));
        }
        rows.push_back(cells);
    }
    return rows;
}

class BotTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("bot_e2e_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    /// A copy of the game's assets to change for one test.
    fs::path CopyAssets() {
        const char* assets = std::getenv("TIMBERHOLD_ASSETS");
        const fs::path copy = dir_ / "assets";
        fs::copy(assets ? assets : "assets", copy, fs::copy_options::recursive);
        return copy;
    }
    static void Replace(const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = Read(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    }
    fs::path dir_;
};

}  // namespace

TEST_F(BotTest, WinsTheFirstLevelThroughTouchesAndTheReportsTwoFilesAgree) {
    // A stored level of the player's own must not leak into a report: each game starts fresh.
    std::ofstream(dir_ / "mine.json") << "{\"Level\": 7, \"Money\": 900}\n";
    const fs::path md = dir_ / "report.md";
    HostRun r = Host("--bot --report " + md.string() + " --levels 1 --seeds 1 --settings " +
                     (dir_ / "mine.json").string());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("bot: level 1 seed 1: win"), std::string::npos) << r.output;
    EXPECT_EQ(Read(dir_ / "mine.json"), "{\"Level\": 7, \"Money\": 900}\n");

    const Json doc = Json::parse(Read(dir_ / "report.json"));
    const auto rows = TableRows(Read(md));
    ASSERT_EQ(doc["games"].size(), 1u);
    ASSERT_EQ(rows.size(), 1u);
    const Json& g = doc["games"][0];
    EXPECT_EQ(g["level"], 1);
    EXPECT_EQ(g["seed"], 1);
    EXPECT_EQ(g["result"], "win");
    EXPECT_GT(g["wood_gathered"].get<int>(), 0);
    EXPECT_GT(g["health_left"].get<int>(), 0);
    EXPECT_LE(g["health_lowest"].get<int>(), g["health_left"].get<int>());
    EXPECT_TRUE(g["ending"] == "escape" || g["ending"] == "kills") << g;
    const std::vector<std::string>& row = rows[0];
    ASSERT_EQ(row.size(), 12u);
    const char* keys[] = {"level",        "seed",          "result",         "game_time",
                          "health_left",  "health_lowest", "towers_built",   "towers_lost",
                          "wood_gathered", "stone_gathered", "kills",        "ending"};
    for (size_t i = 0; i < row.size(); ++i) {
        const Json& v = g[keys[i]];
        if (v.is_string()) EXPECT_EQ(row[i], v.get<std::string>()) << keys[i];
        else EXPECT_DOUBLE_EQ(std::stod(row[i]), v.get<double>()) << keys[i];
    }
}

TEST_F(BotTest, AReportsGameDoesNotDependOnTheGamesPlayedBeforeIt) {
    // Level 2 alone and level 2 after level 1 in the same process must be the same game. A minute is
    // long enough for what a first game leaves behind to steer the second (it did: other wood, a hit).
    const auto level2 = [&](const std::string& levels, const std::string& name) {
        const fs::path md = dir_ / name;
        HostRun r = Host("--bot --report " + md.string() + " --levels " + levels + " --seeds 1 --seconds 60");
        EXPECT_EQ(r.code, 0) << r.output;
        for (const auto& row : TableRows(Read(md)))
            if (!row.empty() && row[0] == "2") return row;
        ADD_FAILURE() << "no level 2 row in " << md;
        return std::vector<std::string>{};
    };
    const auto alone = level2("2-2", "alone.md");
    const auto after = level2("1-2", "after.md");
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone, after);
}

TEST_F(BotTest, PlaysThroughTheHudAndTheJoystickTheSameWayForASeed) {
    auto play = [&](const std::string& name) {
        const fs::path state = dir_ / (name + ".jsonl");
        fs::remove(dir_ / "s.json");
        HostRun r = Host("--headless --bot --seconds 30 --seed 4 --settings " + (dir_ / "s.json").string() +
                         " --state " + state.string());
        EXPECT_EQ(r.code, 0) << r.output;
        return state;
    };
    const fs::path a = play("a"), b = play("b");
    EXPECT_EQ(Read(a), Read(b)) << "the bot is not deterministic for a seed";
    const std::vector<Json> states = States(a);
    ASSERT_FALSE(states.empty());
    // The start button was tapped, the character walked, felled and handed wood to a tower.
    bool played = false, walked = false, built = false;
    int most = 0;
    for (const Json& s : states) {
        played |= s.value("phase", 0) == 2;
        walked |= s.contains("x") && s["x"].is_number() && (s["x"] != 0.0 || s["z"] != 0.0);
        built |= s.value("towers", 0) > 0;
        if (s.contains("wood") && s["wood"].is_number()) most = std::max(most, s["wood"].get<int>());
    }
    EXPECT_TRUE(played);
    EXPECT_TRUE(walked);
    EXPECT_GT(most, 0);
    EXPECT_TRUE(built);
}

TEST_F(BotTest, ThePassiveBotBuildsNothing) {
    HostRun r = Host("--headless --bot passive --seconds 60 --settings " + (dir_ / "s.json").string() +
                     " --state " + (dir_ / "p.jsonl").string());
    ASSERT_EQ(r.code, 0) << r.output;
    int wood = 0;
    for (const Json& s : States(dir_ / "p.jsonl")) {
        EXPECT_EQ(s.value("towers", 0), 0);
        if (s.contains("wood") && s["wood"].is_number()) wood = std::max(wood, s["wood"].get<int>());
    }
    EXPECT_GT(wood, 10) << "the passive bot should still gather";
}

TEST_F(BotTest, GoesOnAfterAWinAndStartsOverAfterALoss) {
    {
        // Next after each win: two levels in one run, and the run ends once the last is won.
        HostRun r = Host("--headless --bot --levels 1-2 --settings " + (dir_ / "s.json").string());
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("bot: level 1 seed 1: win"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("bot: level 2 seed 1: win"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("bot: level 3"), std::string::npos) << r.output;
    }
    {
        // Monkeys that fell the character at one blow: retry after each loss, the same level again.
        const fs::path assets = CopyAssets();
        Replace(assets / "resources/Enermys/EnermyMeleeMonKey.json", "\"m_iATK\": 6", "\"m_iATK\": 1000");
        Replace(assets / "resources/Levels/Level1.json", "\"needWood\": 30", "\"needWood\": 400");
        fs::remove(dir_ / "s.json");
        HostRun r = Host("--headless --bot --seconds 130 --assets " + assets.string() + " --settings " +
                         (dir_ / "s.json").string());
        ASSERT_EQ(r.code, 0) << r.output;
        // The retry plays the same level again: the line after the first loss is level 1's too.
        const size_t loss = r.output.find("bot: level 1 seed 1: loss");
        ASSERT_NE(loss, std::string::npos) << r.output;
        EXPECT_NE(r.output.find("bot: level 1 seed 1:", loss + 1), std::string::npos) << r.output;
    }
}
