// Sessions recorded with --record and replayed headless give the very same state stream: a headless
// script, a real window driven by a synthetic mouse, and a window session killed half-way.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/HostProcess.h"

namespace {

namespace fs = std::filesystem;
using test_support::HostRun;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> WholeLines(const fs::path& p) {
    std::vector<std::string> lines;
    const std::string text = ReadAll(p);
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

int64_t FrameOf(const std::string& line) { return nlohmann::json::parse(line).value("f", int64_t{-1}); }

/// The furthest the character got along z from its start, and where it ended.
struct Walk {
    double maxZ = -1e9, lastZ = 0;
    bool played = false;
};
Walk WalkOf(const std::vector<std::string>& lines) {
    Walk w;
    for (const std::string& l : lines) {
        nlohmann::json j = nlohmann::json::parse(l);
        if (j.contains("phase") && j["phase"] == 2) w.played = true;
        if (j.contains("z") && j["z"].is_number()) {
            w.lastZ = j["z"].get<double>();
            w.maxZ = std::max(w.maxZ, w.lastZ);
        }
    }
    return w;
}

class RecordReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) / ("record_e2e_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    std::string P(const std::string& rel) const { return (dir_ / rel).string(); }

    /// Replays a recording headless, with a data folder of its own to show it writes no settings.
    HostRun Replay(const std::string& rec, const std::string& state) {
        fs::create_directories(dir_ / "xdg");
        return test_support::RunProgram("XDG_DATA_HOME=" + P("xdg") + " " + TIMBERHOLD_BIN,
                                        "--headless --input " + P(rec) + " --state " + P(state));
    }

    /// Starts the game in a window; returns its process id.
    pid_t StartWindow(const std::vector<std::string>& args) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::vector<char*> argv{const_cast<char*>(TIMBERHOLD_BIN)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(TIMBERHOLD_BIN, argv.data());
            _exit(127);
        }
        return pid;
    }

    static bool HaveWindowTools() {
        return std::getenv("DISPLAY") && std::system("command -v xdotool >/dev/null 2>&1") == 0;
    }

    static void Sh(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

    /// Waits (up to 30 s) for a line matching a grep pattern in a file the game writes.
    void WaitFor(const std::string& file, const std::string& pattern) {
        Sh("for i in $(seq 1 300); do grep -q '" + pattern + "' " + file + " 2>/dev/null && exit 0; sleep 0.1; done; "
           "echo 'never saw " + pattern + " in " + file + "'; exit 1");
    }

    /// Presses start, walks ahead to the forest with a mouse drag, and walks back. Waits go by what
    /// the game wrote, not by the clock: a loaded machine runs a window at a few frames a second.
    void PlayWithTheMouse(pid_t pid, const std::string& rec, const std::string& state) {
        // A second of game time in, the window is the one SDL keeps and the start control is up. The
        // pointer goes by screen position with the window in the corner, away from the centre where
        // other tests' windows open: xdotool's window look-ups fail when other windows come and go.
        // The window does not always stay where it was put (on a loaded machine it was seen back in
        // the centre), so it is put there, raised and checked again before every gesture.
        WaitFor(rec, "\"t\":[1-9]");
        const std::string place =
            "ok=0; for n in $(seq 1 40); do W=$(xdotool search --onlyvisible --pid " + std::to_string(pid) +
            " --name '^Timberhold$' 2>/dev/null | tail -1); [ -n \"$W\" ] && xdotool windowmove $W 0 0 2>/dev/null && "
            "xdotool windowraise $W 2>/dev/null && xdotool getwindowgeometry $W 2>/dev/null | grep -q 'Position: 0,0' && "
            "{ ok=1; break; }; sleep 0.25; done; [ $ok = 1 ] || { echo 'the window could not be placed'; exit 1; }; ";
        // The window is 450 x 800; the start control sits low in the middle of the HUD. Press start
        // again until the game says it started.
        Sh("sleep 0.3; for i in $(seq 1 10); do " + place + "xdotool mousemove 225 682 click 1; "
           "for j in $(seq 1 40); do grep -q '\"phase\":1' " + state + " 2>/dev/null && exit 0; sleep 0.1; done; "
           "done; echo 'the start control never answered'; exit 1");
        Sh(place + "xdotool mousemove 225 400 mousedown 1; for i in 1 2 3 4 5 6 7 8 9 10; do "
           "xdotool mousemove 225 $((400 - i * 9)); sleep 0.03; done; sleep 1.6; xdotool mouseup 1");
        // Walk back until the game shows it came back a good way: on a loaded display a press can be
        // lost or land while the character stands where the press reads as a tap on the HUD.
        const std::string back = "awk -F'\"z\":' 'NF > 1 { z = $2 + 0; if (!n++ || z > m) m = z } END "
                                 "{ exit !(n && z < m - 1.5) }' " + state;
        Sh("sleep 2; for i in 1 2 3; do " + place + "xdotool mousemove 225 400 mousedown 1; for k in 1 2 3 4 5 6 7 8 9 10; do "
           "xdotool mousemove 225 $((400 + k * 9)); sleep 0.03; done; sleep 1.2; xdotool mouseup 1; "
           "for j in $(seq 1 30); do " + back + " && exit 0; sleep 0.1; done; done; "
           "echo 'the character never walked back'; exit 1");
        WaitFor(rec, "\"touch\":\"ended\",\"finger\":1000");
    }

    fs::path dir_;
};

}  // namespace

TEST_F(RecordReplayTest, HeadlessScriptReplaysToTheSameStreamOnTheRecordedSettingsWithoutSavingThem) {
    // Money and level come from the player's settings: the replay must start from them too.
    Write("settings.json", R"({"Level": 1, "data_center": "{\"keys\":[\"Money\"],\"values\":[120]}"})");
    Write("walk.jsonl", "{\"t\":0.5,\"press\":\"GameManager.GameStart\"}\n{\"t\":1.5,\"drag\":[0,150],\"for\":1.2}\n"
                        "{\"t\":8,\"drag\":[0,-150],\"for\":1.0}\n");
    const std::string before = ReadAll(dir_ / "settings.json");
    HostRun r = test_support::RunProgram(TIMBERHOLD_BIN, "--headless --seed 5 --fps 30 --seconds 14 --settings " +
                                                             P("settings.json") + " --input " + P("walk.jsonl") +
                                                             " --record " + P("rec.jsonl") + " --state " + P("a.jsonl"));
    ASSERT_EQ(r.code, 0) << r.output;
    const nlohmann::json header = nlohmann::json::parse(WholeLines(dir_ / "rec.jsonl").front());
    EXPECT_EQ(header["seed"], 5);
    EXPECT_EQ(header["fps"], 30);
    EXPECT_EQ(header["frames"], "fixed");
    EXPECT_EQ(header["level"], 1);
    EXPECT_EQ(header["size"], nlohmann::json::array({750, 1334}));

    // The recorded run saved its settings; put the player's file back to see the replay leave it alone.
    Write("settings.json", before);
    r = Replay("rec.jsonl", "b.jsonl");
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string a = ReadAll(dir_ / "a.jsonl");
    EXPECT_EQ(ReadAll(dir_ / "b.jsonl"), a);
    EXPECT_NE(a.find("\"money\":120"), std::string::npos) << a;
    EXPECT_EQ(ReadAll(dir_ / "settings.json"), before);
    EXPECT_FALSE(fs::exists(dir_ / "xdg" / "timberhold"));
    const Walk walk = WalkOf(WholeLines(dir_ / "a.jsonl"));
    EXPECT_TRUE(walk.played);
    EXPECT_GT(walk.maxZ, walk.lastZ + 1);
}

TEST_F(RecordReplayTest, AReplayPlaysTheRecordedLevelOnAnySettingsFileUnlessTheCommandLineNamesOne) {
    Write("settings.json", R"({"Level": 2})");
    Write("walk.jsonl", "{\"t\":0.5,\"press\":\"GameManager.GameStart\"}\n");
    HostRun r = test_support::RunProgram(TIMBERHOLD_BIN, "--headless --seconds 2 --settings " + P("settings.json") +
                                                             " --input " + P("walk.jsonl") + " --record " +
                                                             P("rec.jsonl") + " --state " + P("a.jsonl"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(nlohmann::json::parse(WholeLines(dir_ / "rec.jsonl").front())["level"], 2);
    // The level the play scene ends up on (the boot scene reports before it opens it).
    auto levelOf = [&](const std::string& state) {
        int level = -1;
        for (const std::string& l : WholeLines(dir_ / state)) level = nlohmann::json::parse(l).value("level", level);
        return level;
    };
    ASSERT_EQ(levelOf("a.jsonl"), 2);
    // A settings file of the tester's, at another level: the recorded one is played, and the file keeps
    // its money.
    Write("other.json", R"({"Level": 1})");
    r = test_support::RunProgram(TIMBERHOLD_BIN, "--headless --input " + P("rec.jsonl") + " --settings " +
                                                     P("other.json") + " --state " + P("b.jsonl"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(levelOf("b.jsonl"), 2);
    EXPECT_EQ(ReadAll(dir_ / "b.jsonl"), ReadAll(dir_ / "a.jsonl"));
    r = test_support::RunProgram(TIMBERHOLD_BIN, "--headless --level 1 --input " + P("rec.jsonl") + " --state " +
                                                     P("c.jsonl"));
    ASSERT_EQ(r.code, 0) << r.output;
    EXPECT_EQ(levelOf("c.jsonl"), 1);
}

// One test for both window sessions: the pointer is shared by every window on the display.
TEST_F(RecordReplayTest, WindowSessionsPlayedWithTheMouseReplayHeadlessByteForByteEvenWhenKilled) {
    if (!HaveWindowTools()) GTEST_SKIP() << "needs a display (Xvfb) and xdotool";
    {
        SCOPED_TRACE("a session closed by the player");
        const pid_t pid = StartWindow({"--settings", P("settings.json"), "--seconds", "90", "--record",
                                       P("rec.jsonl"), "--state", P("a.jsonl")});
        PlayWithTheMouse(pid, P("rec.jsonl"), P("a.jsonl"));
        // A polite termination reaches the window as a close request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const std::vector<std::string> rec = WholeLines(dir_ / "rec.jsonl");
        ASSERT_FALSE(rec.empty());
        EXPECT_EQ(nlohmann::json::parse(rec.front())["frames"], "variable");
        EXPECT_NE(ReadAll(dir_ / "rec.jsonl").find("\"finger\":1000"), std::string::npos) << "no mouse touches";
        const Walk walk = WalkOf(WholeLines(dir_ / "a.jsonl"));
        EXPECT_TRUE(walk.played) << ReadAll(dir_ / "a.jsonl");
        EXPECT_GT(walk.maxZ, walk.lastZ + 1) << "did not walk ahead and back";

        HostRun r = Replay("rec.jsonl", "b.jsonl");
        ASSERT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(ReadAll(dir_ / "b.jsonl"), ReadAll(dir_ / "a.jsonl"));
    }
    {
        SCOPED_TRACE("a session killed while playing");
        fs::remove(dir_ / "settings.json");
        const pid_t pid = StartWindow({"--settings", P("settings.json"), "--seconds", "90", "--record",
                                       P("krec.jsonl"), "--state", P("ka.jsonl")});
        PlayWithTheMouse(pid, P("krec.jsonl"), P("ka.jsonl"));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        int64_t recordedFrames = 0;
        for (const std::string& l : WholeLines(dir_ / "krec.jsonl"))
            if (l.find("\"dt\"") != std::string::npos) recordedFrames = FrameOf(l) + 1;
        ASSERT_GT(recordedFrames, 30);
        const std::vector<std::string> killed = WholeLines(dir_ / "ka.jsonl");
        ASSERT_FALSE(killed.empty());
        EXPECT_TRUE(WalkOf(killed).played);

        HostRun r = Replay("krec.jsonl", "kb.jsonl");
        ASSERT_EQ(r.code, 0) << r.output;
        const std::vector<std::string> replayed = WholeLines(dir_ / "kb.jsonl");
        ASSERT_GE(replayed.size(), killed.size());
        for (size_t i = 0; i < killed.size(); ++i) ASSERT_EQ(replayed[i], killed[i]) << "line " << i + 1;
        // Past what the killed stream kept, the replay only adds frames the recording still holds
        // (a state line's "f" counts the frames run so far).
        for (size_t i = killed.size(); i < replayed.size(); ++i) {
            EXPECT_GT(FrameOf(replayed[i]), FrameOf(killed.back()));
            EXPECT_LE(FrameOf(replayed[i]), recordedFrames);
        }
    }
}
