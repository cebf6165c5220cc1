// Runs the real host program headless and checks its exit codes and one-line messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/HostProcess.h"

namespace {

using test_support::HostRun;

HostRun Host(const std::string& args) { return test_support::RunProgram(TIMBERHOLD_BIN, args); }

class HostTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::path(::testing::TempDir()) / ("host_e2e_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "assets/scenes");
        std::filesystem::create_directories(dir_ / "assets/resources");
        Write("assets/scenes/Empty.json", R"({"objects": [{"name": "nothing"}]})");
        Write("assets/scenes/Broken.json", "{\"objects\": [\n  {\"name\": }\n]}");
        Write("assets/scenes/Unknown.json", R"({"objects": [{"name": "a", "components": [{"type": "NoSuchType"}]}]})");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    std::string Assets() const { return "--assets " + (dir_ / "assets").string(); }
    std::string Settings() const { return "--settings " + (dir_ / "settings.json").string(); }
    std::filesystem::path dir_;
};

}  // namespace

TEST_F(HostTest, RunsAHeadlessSceneForTheGivenFramesAndSavesSettings) {
    HostRun r = Host("--headless --frames 30 --scene Empty " + Assets() + " " + Settings());
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "settings.json"));
}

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
    HostRun r = Host("--headless --frames 5 --assets /no/such/assets");
    EXPECT_EQ(r.code, 3) << r.output;
}

TEST_F(HostTest, RunFilesThatFailNameThemselvesInOneLine) {
    Write("bad.jsonl", "{\"t\":0.1,\"quit\":true}\n{\"t\":1,,}\n");
    const std::string d = dir_.string();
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
        {"--state " + d + "/no/dir/s.jsonl", 2, "s.jsonl: cannot open the state stream for writing"},
        {"--screenshot " + d + "/no/dir/x.png@0.01", 1, "screenshot " + d + "/no/dir/x.png:"},
    };
    for (const Case& c : cases) {
        HostRun r = Host("--headless --frames 5 --scene Empty " + Assets() + " " + Settings() + " " + c.args);
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find("timberhold: "), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << r.output;
        // One line: a failure is said once, not with a trail of follow-up errors.
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
}
