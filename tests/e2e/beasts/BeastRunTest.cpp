// The first level's beast through the real program: its sight, its bites, the trap net and a death.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/level/LevelRun.h"

using namespace level_e2e;

namespace {

// The exit code is checked with EXPECT, so a failed run is recorded but its stream is still read
// and returned. Callers must therefore check for themselves that the samples hold what they are
// about to dereference.
std::vector<Sample> Play(const Scratch& dir, const std::string& script, double seconds) {
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script(script), dir / "state.jsonl", seconds));
    EXPECT_EQ(r.code, 0) << r.output;
    return ReadStream(dir / "state.jsonl");
}

// The presence check comes first because nlohmann's const operator[] must not be asked for a
// missing key. As a result a sample without the field matches neither true nor false.
bool Is(const nlohmann::json& s, const char* field, bool v) { return s.contains(field) && s[field] == v; }

/// The shipped assets with the first level's enemy waves held back, so nothing but the beast can hurt
/// the character and no health pack heals it: links to everything, and a copy of the level file.
std::filesystem::path AssetsWithoutWaves(const Scratch& dir) {
    namespace fs = std::filesystem;
    const fs::path shipped = fs::path(TIMBERHOLD_SOURCE_DIR) / "assets";
    const fs::path root = dir / "assets";
    // These two levels are real folders, not links, because something inside each of them has to
    // differ from the shipped tree. Were Levels a link, writing the changed level below would
    // overwrite the shipped file.
    fs::create_directories(root / "resources" / "Levels");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "resources") fs::create_directory_symlink(e.path(), root / e.path().filename());
    for (const auto& e : fs::directory_iterator(shipped / "resources"))
        if (e.path().filename() != "Levels") fs::create_symlink(e.path(), root / "resources" / e.path().filename());
    // Level1.json is left out here so that its name stays free for the changed copy. With a link
    // in place, the ofstream further down would follow it into the shipped assets.
    for (const auto& e : fs::directory_iterator(shipped / "resources" / "Levels"))
        if (e.path().filename() != "Level1.json") fs::create_symlink(e.path(), root / "resources" / "Levels" / e.path().filename());
    nlohmann::json level = nlohmann::json::parse(ReadFile(shipped / "resources/Levels/Level1.json"));
    // Only components of the level's direct children are looked at. Their start delay of 600 lies
    // far beyond the 60 seconds the death test plays, so no wave can begin within the run.
    for (auto& child : level["children"])
        if (child.contains("components"))
            for (auto& c : child["components"])
                if (c.value("type", "") == "EnermySpawner") c["startDelay"] = 600;
    // The temporary stream is closed at the end of this statement, so the level is complete on
    // disk before a program is started on it.
    std::ofstream(root / "resources/Levels/Level1.json") << level.dump(1);
    return root;
}

}  // namespace

TEST(BeastE2E, WalkingIntoTheConeGetsTheCharacterChasedAndBitten) {
    Scratch dir("sight");
    const auto samples = Play(dir, "sight.jsonl", 14);
    ASSERT_FALSE(samples.empty());
    const auto chase = FirstTime(samples, [](const nlohmann::json& s) { return Is(s, "chase", true); });
    ASSERT_TRUE(chase.has_value()) << "the beast never noticed the character";
    EXPECT_GT(*chase, 2.0) << "no sighting before the character walked up";
    // Every drop of health comes after the chase began and is one bite of 5 against a defence of 1.
    int hp = 250, bites = 0;
    // The expected health goes down from 250 in steps of 5 - 1 = 4: 246, 242, 238 and so on. Since
    // hp follows the last reported value, a double loss fails as 8, and a heal fails as a negative
    // difference.
    for (const Sample& s : samples) {
        // The first frame is skipped because its health is the starting value, not a bite. Samples
        // whose changes do not mention hp are no bites either.
        if (s.f == 1 || !s.changed.contains("hp")) continue;
        const int now = s.changed["hp"].get<int>();
        EXPECT_GT(s.t, *chase);
        EXPECT_EQ(hp - now, 4) << "at " << s.t;
        hp = now;
        ++bites;
    }
    EXPECT_GE(bites, 6) << "bites keep coming while the character stands in reach";
}

TEST(BeastE2E, AnArmedTrapHoldsTheChasingBeastForTenSeconds) {
    Scratch dir("trap");
    const auto samples = Play(dir, "trap.jsonl", 20);
    const auto caught = FirstTime(samples, [](const nlohmann::json& s) { return Is(s, "caught", true); });
    ASSERT_TRUE(caught.has_value()) << "the beast never got caught";
    const auto chasedBefore = FirstTime(samples, [](const nlohmann::json& s) { return Is(s, "chase", true); });
    ASSERT_TRUE(chasedBefore.has_value());
    EXPECT_LT(*chasedBefore, *caught) << "the chase led it into the net";
    // The release is the first sample after the catch that says caught is false. The time
    // condition is needed because the field can also be false before the catch.
    std::optional<double> free;
    for (const Sample& s : samples)
        if (s.t > *caught && Is(s.state, "caught", false)) {
            free = s.t;
            break;
        }
    ASSERT_TRUE(free.has_value()) << "the beast never escaped";
    // The tolerance of 0.05 s leaves room for both moments being known only to the nearest sample.
    EXPECT_NEAR(*free - *caught, 10.0, 0.05);
    for (const Sample& s : samples) {
        // Both ends are left out, so only samples strictly between catch and release must show
        // state 4.
        if (s.t > *caught && s.t < *free) {
            EXPECT_EQ(s.state.value("beast", -1), 4) << "held lying down at " << s.t;
        }
    }
    EXPECT_EQ(MaxOf(samples, "hp", *free), 250) << "a held beast bites nobody";
}

TEST(BeastE2E, TheBeastBitingTheCharacterToDeathEndsTheLevelInFailure) {
    Scratch dir("kill");
    const std::filesystem::path assets = AssetsWithoutWaves(dir);
    // Play takes no extra arguments, so the host is started directly here to pass the changed
    // assets folder.
    const HostRun r = Host(PlayArgs(dir / "settings.json", Script("sight.jsonl"), dir / "state.jsonl", 60) +
                           " --assets " + assets.string());
    ASSERT_EQ(r.code, 0) << r.output;
    const auto samples = ReadStream(dir / "state.jsonl");
    // This proves that the delayed spawners worked: with an enemy alive at any sample, the death
    // could not be put down to the beast.
    EXPECT_EQ(MaxOf(samples, "alive"), 0) << "no enemy took part";
    // The default of 1 keeps a sample without hp from passing for a death.
    const auto dead = FirstTime(samples, [](const nlohmann::json& s) { return s.value("hp", 1) == 0; });
    ASSERT_TRUE(dead.has_value()) << "the character outlived the beast";
    const auto fail = FirstTime(samples, [](const nlohmann::json& s) { return s.value("result", "") == "fail"; });
    ASSERT_TRUE(fail.has_value());
    EXPECT_GT(*fail, *dead);
    EXPECT_FALSE(FirstTime(samples, [](const nlohmann::json& s) { return s.value("result", "") == "success"; }));
    const auto eating = FirstTime(samples, [](const nlohmann::json& s) { return s.value("beast", -1) == 3; });
    ASSERT_TRUE(eating.has_value()) << "the beast never ate";
    // The check runs from the first eating sample to the end of the stream. A sample that lost the
    // beast field would read as -1 and fail as well.
    for (const Sample& s : samples) {
        if (s.t >= *eating) {
            EXPECT_EQ(s.state.value("beast", -1), 3) << "eating is final, yet at " << s.t;
        }
    }
}
