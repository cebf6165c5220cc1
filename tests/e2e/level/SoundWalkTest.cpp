// A scripted walk to the forest and on to the rocks, read back from the sound lines of the debug log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "LevelRun.h"

using namespace level_e2e;

namespace {

struct Heard {
    std::string clip;
    double t = 0;
};

std::vector<Heard> SoundsIn(const std::string& log) {
    static const std::regex line(R"re(\[debug\] sound "([^"]+)" at ([0-9.]+))re");
    std::vector<Heard> out;
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        out.push_back({(*it)[1].str(), std::stod((*it)[2].str())});
    return out;
}

std::vector<double> TimesOf(const std::vector<Heard>& heard, const std::string& clip) {
    std::vector<double> out;
    for (const Heard& h : heard)
        if (h.clip == clip) out.push_back(h.t);
    return out;
}

/// Whether the character's position changed within [from, to].
bool MovedBetween(const std::vector<Sample>& stream, double from, double to) {
    for (const Sample& s : stream)
        if (s.t >= from - 1e-6 && s.t <= to + 1e-6 && (s.changed.contains("x") || s.changed.contains("z")))
            return true;
    return false;
}

const nlohmann::json& StateAt(const std::vector<Sample>& stream, double t) {
    const nlohmann::json* last = &stream.front().state;
    for (const Sample& s : stream) {
        if (s.t > t + 1e-6) break;
        last = &s.state;
    }
    return *last;
}

}  // namespace

TEST(SoundWalk, TheForestAndRockWalkIsHeardAtItsMomentsAndNotAtAllWithAudioOff) {
    Scratch dir("sound_walk");
    dir.Write("on.json", R"({"Audio": 1})");
    dir.Write("off.json", R"({"Audio": 0})");
    const std::string script = Script("forest_rocks.jsonl");
    HostRun on = Host(PlayArgs(dir / "on.json", script, dir / "on.jsonl", 20) + " --log-level debug");
    ASSERT_EQ(on.code, 0) << on.output;
    HostRun off = Host(PlayArgs(dir / "off.json", script, dir / "off.jsonl", 20) + " --log-level debug");
    ASSERT_EQ(off.code, 0) << off.output;

    // Switched off, not one sound, though the debug log itself runs and the game plays the same.
    EXPECT_TRUE(SoundsIn(off.output).empty()) << off.output.substr(0, 2000);
    EXPECT_NE(off.output.find("[debug]"), std::string::npos);
    EXPECT_EQ(ReadFile(dir / "on.jsonl"), ReadFile(dir / "off.jsonl"));

    const std::vector<Heard> heard = SoundsIn(on.output);
    const std::vector<Sample> stream = ReadStream(dir / "on.jsonl");
    ASSERT_FALSE(stream.empty());
    // The music starts with the first frame, both loops together.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(TimesOf(heard, "Sounds/music"), std::vector<double>{heard.front().t});
    EXPECT_EQ(TimesOf(heard, "Sounds/music_wave"), std::vector<double>{heard.front().t});
    EXPECT_LT(heard.front().t, 0.05);

    // Steps: only while the character walks, a few on each leg, none while it works in one place.
    const auto steps = TimesOf(heard, "Sounds/step");
    for (double t : steps)
        EXPECT_TRUE(MovedBetween(stream, t - 0.1, t + 0.05)) << "step at " << t << " standing still";
    auto count = [](const std::vector<double>& ts, double from, double to) {
        int n = 0;
        for (double t : ts) n += t >= from && t < to;
        return n;
    };
    EXPECT_GE(count(steps, 1.5, 3.0), 2);
    EXPECT_GE(count(steps, 8.0, 10.5), 3);
    EXPECT_EQ(count(steps, 3.5, 8.0), 0);

    // The axe in the forest; each tree's fall on the blow that takes its last segment; wood comes after.
    const auto chops = TimesOf(heard, "Sounds/chop");
    const auto falls = TimesOf(heard, "Sounds/fall");
    ASSERT_GE(chops.size(), 2u);
    ASSERT_GE(falls.size(), 1u);
    for (double t : chops) {
        EXPECT_LT(t, 8.0) << "chop away from the forest";
        EXPECT_GT(StateAt(stream, t).value("z", 0.0), 3.0) << "chop at " << t;
    }
    for (double t : falls)
        EXPECT_NE(std::find(chops.begin(), chops.end(), t), chops.end()) << "fall at " << t;
    EXPECT_LT(chops.front(), falls.front());
    EXPECT_EQ(StateAt(stream, chops.front()).value("wood", -1), 0);
    EXPECT_GT(StateAt(stream, chops.front() + 1.0).value("wood", 0), 0);

    // The pick on the rocks, and the break a moment after the last hit; stone comes after.
    const auto mines = TimesOf(heard, "Sounds/mine");
    const auto breaks = TimesOf(heard, "Sounds/rockbreak");
    ASSERT_GE(mines.size(), 2u);
    ASSERT_EQ(breaks.size(), 1u);
    for (double t : mines) {
        EXPECT_GT(t, 9.4) << "mining before reaching the rocks";
        EXPECT_GT(StateAt(stream, t).value("x", 0.0), 1.5) << "mine at " << t;
    }
    double lastHit = 0;
    for (double t : mines)
        if (t < breaks.front()) lastHit = t;
    EXPECT_NEAR(breaks.front() - lastHit, 0.26, 0.04);
    EXPECT_EQ(StateAt(stream, mines.front()).value("stone", -1), 0);
    EXPECT_GT(StateAt(stream, breaks.front()).value("stone", 0), 0);

    // Pieces landing on the stack are heard as well.
    EXPECT_GE(TimesOf(heard, "Sounds/pick").size(), 4u);
}

// OpenAL's file backend stands in for speakers: what a player in a window would hear, as samples.
TEST(SoundWalk, AWindowPlaysThroughTheSpeakersBelowFullScaleAndAHeadlessRunNever) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    Scratch dir("sound_window");
    dir.Write("alsoft.conf", "[general]\ndrivers = wave\nsample-type = float32\n[wave]\nfile = " +
                                 (dir / "out.wav").string() + "\n");
    const HostRun w = test_support::RunProgram(
        "ALSOFT_CONF=" + (dir / "alsoft.conf").string() + " " TIMBERHOLD_BIN,
        "--seconds 2.5 --settings " + (dir / "w.json").string() + " --input " + Script("forest.jsonl"));
    ASSERT_EQ(w.code, 0) << w.output;
    EXPECT_NE(w.output.find("sound through OpenAL device"), std::string::npos) << w.output;
    const HostRun h = Host("--headless --seconds 1 --settings " + (dir / "h.json").string());
    ASSERT_EQ(h.code, 0) << h.output;
    EXPECT_EQ(h.output.find("OpenAL"), std::string::npos) << h.output;
    EXPECT_EQ(h.output.find("sound is off"), std::string::npos) << h.output;

    // The file backend writes float samples after a plain RIFF header; find the data chunk.
    const std::string wav = ReadFile(dir / "out.wav");
    const size_t data = wav.find("data");
    ASSERT_NE(data, std::string::npos) << "no mix written";
    const size_t count = (wav.size() - data - 8) / sizeof(float);
    ASSERT_GT(count, 44100u) << "under half a second of output";
    float peak = 0;
    for (size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, wav.data() + data + 8 + i * sizeof(float), sizeof v);
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_GT(peak, 0.02f) << "the music is not heard";
    EXPECT_LT(peak, 0.95f) << "the mix clips";
}

// Blows of the axe, and arrows from a tower, landing on the first waves: every kill and every arrow
// striking home is heard as a hit, and nothing is struck before the first enemy is out.
TEST(SoundWalk, EveryBlowThatLandsOnAnEnemyIsHeard) {
    struct Case {
        const char* script;
        double seconds;
        const char* also;  // a sound that marks a hit by itself, or null
    };
    for (const Case c : {Case{"rage.jsonl", 40, nullptr}, Case{"tower.jsonl", 40, "Sounds/arrow_hit"}}) {
        SCOPED_TRACE(c.script);
        Scratch dir(std::string("sound_hits_") + c.script);
        dir.Write("on.json", R"({"Audio": 1})");
        const HostRun run =
            Host(PlayArgs(dir / "on.json", Script(c.script), dir / "on.jsonl", c.seconds) + " --log-level debug");
        ASSERT_EQ(run.code, 0) << run.output;
        const std::vector<Heard> heard = SoundsIn(run.output);
        const std::vector<Sample> stream = ReadStream(dir / "on.jsonl");
        ASSERT_FALSE(stream.empty());
        const auto hits = TimesOf(heard, "Sounds/hit");
        // A kill takes its blow in the same frame; a busy moment may fold it into a hit a little earlier.
        auto heardBy = [&hits](double t) {
            return std::any_of(hits.begin(), hits.end(), [t](double h) { return h <= t + 1e-6 && h > t - 0.25; });
        };
        int kills = 0;
        double firstOut = -1;
        for (const Sample& s : stream) {
            if (firstOut < 0 && s.state.value("alive", 0) > 0) firstOut = s.t;
            const int k = s.state.value("kills", 0);
            if (k > kills) {
                EXPECT_TRUE(heardBy(s.t)) << "kill " << k << " at " << s.t << " is not heard";
            }
            kills = std::max(kills, k);
        }
        EXPECT_GE(kills, 2) << "the run no longer fights";
        ASSERT_GE(firstOut, 0);
        ASSERT_FALSE(hits.empty());
        EXPECT_GE(hits.front(), firstOut) << "a hit before any enemy was out";
        if (c.also) {
            const auto marks = TimesOf(heard, c.also);
            EXPECT_GE(marks.size(), 2u);
            for (double t : marks) EXPECT_TRUE(heardBy(t)) << c.also << " at " << t << " without a hit";
        }
    }
}
