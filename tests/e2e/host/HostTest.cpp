// Runs the real host program headless and checks its exit codes and one-line messages.
#include <gtest/gtest.h>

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
