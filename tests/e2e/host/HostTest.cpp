// Runs the real host program headless and checks its exit codes and one-line messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/HostProcess.h"

namespace {

using test_support::HostRun;

HostRun Host(const std::string& args) { return test_support::RunProgram(TIMBERHOLD_BIN, args); }

// Gives each test a tiny assets tree with one good scene and two bad ones, so the host can be run
// without the game's real assets. Tests combine Assets() and Settings() into the command line and
// add further files with Write.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("host_e2e_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "assets/scenes");
        std::filesystem::create_directories(dir_ / "assets/resources");
        Write("assets/scenes/Empty.json", R"({"objects": [{"name": "nothing"}]})");
        // The value after "name": is missing on purpose. The parser meets the closing brace in
        // column 12 of the second line, which is where the 2:12 in the expected message comes
        // from.
        Write("assets/scenes/Broken.json", "{\"objects\": [\n  {\"name\": }\n]}");
        Write("assets/scenes/Unknown.json", R"({"objects": [{"name": "a", "components": [{"type": "NoSuchType"}]}]})");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // The path is relative to dir_, and its folder must already exist: the stream does not create
    // it, and a failed write goes unnoticed here.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    std::string Assets() const { return "--assets " + (dir_ / "assets").string(); }
    // Keeps the settings inside the temporary folder, so TearDown removes them along with
    // everything else.
    std::string Settings() const { return "--settings " + (dir_ / "settings.json").string(); }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(HostTest, RunsAHeadlessSceneForTheGivenFramesAndSavesSettings) {
    HostRun r = Host("--headless --frames 30 --scene Empty " + Assets() + " " + Settings());
    EXPECT_EQ(r.code, 0) << r.output;
    // SetUp does not create this file, so its existence shows that the host wrote it.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "settings.json"));
}

// Each entry holds one mistake: a zero rate, an unknown flag, a malformed size, a screenshot
// without its @time and an unknown log level. No assets are passed, so exit 2 rather than 3 also
// shows that usage is judged before assets are loaded.
TEST_F(HostTest, BadUsageExitsTwoWithOneLine) {
    for (const char* args : {"--headless --fps 0", "--headless --no-such-flag", "--headless --size 12by4",
                             "--headless --screenshot shot.png", "--headless --log-level loud"}) {
        HostRun r = Host(args);
        EXPECT_EQ(r.code, 2) << args << "\n" << r.output;
        EXPECT_NE(r.output.find("timberhold:"), std::string::npos) << r.output;
    }
}

TEST_F(HostTest, AssetFailuresExitThreeNamingTheFile) {
    struct Case {
        std::string scene;
        std::string expected;
    } cases[] = {
        {"Missing", "Missing.json: scene not found"},
        {"Broken", "Broken.json:2:12: malformed JSON"},
        {"Unknown", "Unknown.json: a: unknown component type \"NoSuchType\""},
    };
    for (const Case& c : cases) {
        HostRun r = Host("--headless --frames 5 --scene " + c.scene + " " + Assets() + " " + Settings());
        EXPECT_EQ(r.code, 3) << c.scene << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
    }
    // Here the whole assets folder is absent and no scene is named; only the exit code is checked.
    HostRun r = Host("--headless --frames 5 --assets /no/such/assets");
    EXPECT_EQ(r.code, 3) << r.output;
}

TEST_F(HostTest, RunFilesThatFailNameThemselvesInOneLine) {
    // The first line is valid and would quit at 0.1 s, yet the error on the second line must still
    // be reported. In {"t":1,,} the second comma stands in column 8, hence 2:8 in the expected
    // message.
    Write("bad.jsonl", "{\"t\":0.1,\"quit\":true}\n{\"t\":1,,}\n");
    const std::string d = dir_.string();
    // Code 2 covers options and run files refused as given, while a picture that cannot be written
    // ends with 1. The paths are built from dir_, so folders such as no/dir are sure to be
    // missing.
    struct Case {
        std::string args;
        int code;
        std::string expected;
    } cases[] = {
        {"--bot sometimes", 2, "--bot takes \"passive\" or nothing"},
        {"--report " + d + "/r.md", 2, "--report, --levels and --seeds go with --bot"},
        {"--bot --levels 5-2", 2, "--levels must be A-B"},
        {"--input " + d + "/none.jsonl", 2, "none.jsonl: input script cannot be read"},
        {"--input " + d + "/bad.jsonl", 2, "bad.jsonl:2:8: malformed JSON"},
        {"--input " + d, 2, "--input " + d + " is a folder"},
        {"--state " + d + "/no/dir/s.jsonl", 2, "s.jsonl: cannot open the state stream for writing"},
        {"--screenshot " + d + "/no/dir/x.png@0.01", 1, "screenshot " + d + "/no/dir/x.png:"},
    };
    // The good scene and assets are the same for all cases, so a failure can come only from the
    // arguments added at the end.
    for (const Case& c : cases) {
        HostRun r = Host("--headless --frames 5 --scene Empty " + Assets() + " " + Settings() + " " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("timberhold: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        // One line: a failure is said once, not with a trail of follow-up errors.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}

TEST_F(HostTest, RunLengthsMustBeAboveZeroAndSaySoShortly) {
    // Covers negative, zero, overflowing and non-numeric lengths: 1e400 does not fit a double, and
    // 2.5 is refused for frames because they are counted whole.
    struct Case {
        const char* args;
        const char* expected;
    } cases[] = {
        {"--seconds -1", "timberhold: --seconds must be a number above 0, got \"-1\""},
        {"--seconds 0", "timberhold: --seconds must be a number above 0, got \"0\""},
        {"--seconds 1e400", "--seconds must be a number above 0"},
        {"--seconds soon", "--seconds must be a number above 0"},
        {"--frames 0", "timberhold: --frames must be a whole number above 0, got \"0\""},
        {"--frames 2.5", "--frames must be a whole number above 0"},
    };
    for (const Case& c : cases) {
        HostRun r = Host(std::string("--headless ") + c.args + " --scene Empty " + Assets() + " " + Settings());
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        // The bound applies to the whole output, so a usage text printed after the message would
        // fail here.
        EXPECT_LT(r.output.size(), 120u) << r.output;
    }
    // The counterpart to the refusals: a fraction of a second is a valid length even though a
    // fraction of a frame is not.
    EXPECT_EQ(Host("--headless --seconds 0.05 --scene Empty " + Assets() + " " + Settings()).code, 0);
}

TEST_F(HostTest, StatsReportFrameTimesAtExit) {
    HostRun r = Host("--headless --frames 12 --stats --scene Empty " + Assets() + " " + Settings());
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("FIGURE frames 12\n"), std::string::npos) << r.output;
    // Starting at -1 makes a figure that was never filled in fail the check that the mean is above
    // 0.
    double mean = -1, p99 = -1, worst = -1;
    // Each name ends in a space, so the number starts right after the match, and stod stops by
    // itself at the end of the line.
    for (const auto& [name, value] : {std::pair<const char*, double*>{"FIGURE frame_ms_mean ", &mean},
                                      {"FIGURE frame_ms_p99 ", &p99}, {"FIGURE frame_ms_worst ", &worst}}) {
        const size_t at = r.output.find(name);
        // Must be an ASSERT: with npos the substr below would not start at the figure.
        ASSERT_NE(at, std::string::npos) << name << r.output;
        *value = std::stod(r.output.substr(at + std::string(name).size()));
    }
    // Times vary between machines, so only relations that always hold are checked. Mean and p99
    // are not compared, because neither bounds the other.
    EXPECT_GT(mean, 0);
    EXPECT_LE(mean, worst);
    EXPECT_LE(p99, worst);
    // Without --stats no figure may appear in the output.
    EXPECT_EQ(Host("--headless --frames 3 --scene Empty " + Assets() + " " + Settings()).output.find("FIGURE"),
              std::string::npos);
    // The skip comes only after the headless checks, so those still run and can fail on a machine
    // without a display.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display for the window half (run the suite under xvfb-run)";
    HostRun w = Host("--frames 12 --stats --scene Empty " + Assets() + " " + Settings());
    ASSERT_EQ(w.code, 0) << w.output;
    EXPECT_NE(w.output.find("FIGURE frames 12\n"), std::string::npos) << w.output;
    EXPECT_NE(w.output.find("FIGURE frame_ms_p99 "), std::string::npos) << w.output;
}
