// The shipped sounds as the game loads them, and how the audio manager mixes effects and music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/io/Resources.h"
#include "engine/io/StoredSettings.h"
#include "game/data/AudioManager.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "support/HostProcess.h"
#include "support/TestWorld.h"

namespace fs = std::filesystem;

namespace {

// Worked out on each call, because the Resources root can be changed while the process runs.
fs::path SoundsDir() {
    return fs::path(engine::Resources::Root()) / "resources" / "Sounds";
}

// Opened in binary mode so that no platform translates line ends, which would spoil a comparison
// byte by byte.
std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int PeakOf(const engine::AudioClip& clip) {
    int peak = 0;
    // Widened to int because the lowest sample, -32768, has no positive counterpart in int16_t. A
    // clip without samples gives 0.
    for (int16_t s : clip.pcm().samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

/// The shipped audio manager, its music started, with nothing recorded yet.
struct ShippedAudio {
    engine::test::TestWorld world;
    game::AudioManager* audio = nullptr;
    // The setting is stored before the template is instantiated, so the first frame already
    // follows it. ClearPlayed then drops the start of the music, and played() lists only what the
    // test itself causes.
    explicit ShippedAudio(int audioSetting = 1) {
        engine::StoredSettings::Get().SetInt(game::G::AUDIO, audioSetting);
        engine::Instantiate("UI/AudioManager");
        world.Frame();
        audio = game::AudioManager::instance.Get();
        system().ClearPlayed();
    }
    engine::AudioSystem& system() { return world.loop().GetSystem<engine::AudioSystem>(); }
    // Matches on the clip's name, which is what the records hold, and keeps the order of playing.
    // Two clips with the same name would be counted together.
    std::vector<engine::AudioPlayRecord> PlayedOf(const engine::AudioClipPtr& clip) {
        std::vector<engine::AudioPlayRecord> out;
        for (const auto& r : system().played())
            if (r.clip == clip->name()) out.push_back(r);
        return out;
    }
};

}  // namespace

TEST(ShippedSounds, EveryClipTheAudioManagerNamesLoadsAtItsLengthBelowFullScale) {
    ShippedAudio s;
    ASSERT_NE(s.audio, nullptr);
    game::AudioManager& a = *s.audio;
    // Asserted before the table is built, since the table reads the clips through two of these
    // sources.
    ASSERT_TRUE(a.srcBgm && a.srcSfx && a.srcBgmWave);
    struct Case {
        const char* what;
        engine::AudioClipPtr clip;
        float minSeconds, maxSeconds;
    } cases[] = {
        {"tap", a.tap, 0.02f, 0.3f},        {"pick", a.pick, 0.05f, 0.5f},
        {"tab", a.tab, 0.02f, 0.3f},        {"ticking", a.ticking, 0.02f, 0.3f},
        {"chop", a.chop, 0.1f, 0.6f},       {"treeFall", a.treeFall, 0.6f, 2.5f},
        {"mine", a.mine, 0.1f, 0.6f},       {"rockBreak", a.rockBreak, 0.3f, 1.5f},
        {"step", a.step, 0.05f, 0.25f},     {"coin", a.coin, 0.1f, 0.8f},
        {"hit", a.hit, 0.08f, 0.4f},
        {"music", a.srcBgm->clip, 60, 120}, {"wave music", a.srcBgmWave->clip, 60, 120},
    };
    // The bounds are in seconds and deliberately loose. With the integer division the peak must
    // lie below 32111 and above 8191, so a clip can be neither clipped nor almost silent.
    for (const Case& c : cases) {
        ASSERT_TRUE(c.clip) << c.what;
        EXPECT_GE(c.clip->length(), c.minSeconds) << c.what;
        EXPECT_LE(c.clip->length(), c.maxSeconds) << c.what;
        // A decoder clamps what overshoots: a sample at full scale means the clip clipped.
        EXPECT_LT(PeakOf(*c.clip), 32767 * 98 / 100) << c.what << " (" << c.clip->name() << ")";
        EXPECT_GT(PeakOf(*c.clip), 32767 / 4) << c.what << " is nearly silent";
    }
    // The two loops cross-fade in step, so they must be the same length to the sample.
    EXPECT_EQ(a.srcBgm->clip->samples(), a.srcBgmWave->clip->samples());
    // Equal sample counts alone would not do: at different rates the same count lasts a different
    // time, and the loops would drift apart.
    EXPECT_EQ(a.srcBgm->clip->frequency(), a.srcBgmWave->clip->frequency());
    EXPECT_TRUE(a.srcBgm->loop && a.srcBgmWave->loop);
}

TEST(ShippedSounds, TheMusicLoopsWithoutASeam) {
    for (const char* name : {"Sounds/music", "Sounds/music_wave"}) {
        const engine::Result<engine::AudioClipPtr> loaded = engine::AudioClip::Load(name);
        // One channel is required because the checks below take neighbouring entries as
        // neighbouring moments; with stereo they would be left and right.
        ASSERT_TRUE(loaded && (*loaded)->channels() == 1) << name << loaded.Message();
        const engine::AudioClipPtr& clip = *loaded;
        const std::vector<int16_t>& x = clip->pcm().samples;
        std::vector<int> steps;
        steps.reserve(x.size());
        for (size_t i = 1; i < x.size(); ++i) steps.push_back(std::abs(x[i] - x[i - 1]));
        // Puts the 99th percentile in its place without sorting the whole list. Of 1000 steps it
        // is the one at index 990, so single loud jumps do not raise the limit.
        std::nth_element(steps.begin(), steps.begin() + static_cast<long>(steps.size() * 99 / 100),
                         steps.end());
        const int usual = steps[steps.size() * 99 / 100];
        // The step from the last sample back to the first is one like any other: no click at the loop point.
        EXPECT_LE(std::abs(x.front() - x.back()), usual) << name;
        // Nor a drop in loudness either side of it.
        auto rms = [&](size_t from, size_t n) {
            // Summed as double, because the squares of samples over half a second go far beyond an
            // int.
            double sum = 0;
            for (size_t i = from; i < from + n; ++i) sum += double(x[i]) * x[i];
            return std::sqrt(sum / double(n));
        };
        // Half a second of samples on each side; the clip must be at least that long, or the start
        // index would wrap below zero.
        const size_t half = static_cast<size_t>(clip->frequency()) / 2;
        const double before = rms(x.size() - half, half), after = rms(0, half);
        // Together the two checks keep the ratio between 0.4 and 2.5, whichever side is the
        // louder.
        EXPECT_GT(before, 0.4 * after) << name;
        EXPECT_GT(after, 0.4 * before) << name;
    }
}

TEST(ShippedSounds, AllShippedSoundsFitInOneAndAHalfMegabytes) {
    uintmax_t total = 0;
    int files = 0;
    // Looks only at the directory itself and does not go down into subdirectories.
    for (const auto& e : fs::directory_iterator(SoundsDir()))
        if (e.is_regular_file()) {
            total += e.file_size();
            ++files;
        }
    // An empty or wrong directory would pass the size limit, so a minimum number of files is
    // required as well.
    EXPECT_GE(files, 10);
    EXPECT_LE(total, 1'500'000u);
}

// Runs tools/gen_sounds into a fresh directory and compares each file it makes byte by byte with
// the shipped one. A change to the tool or to a sound has to be made in both places.
TEST(ShippedSounds, TheGeneratorMakesExactlyTheShippedFiles) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "wasm cannot start a child process";
#endif
    const fs::path tool = fs::path(engine::Resources::Root()) / ".." / "tools" / "gen_sounds";
    ASSERT_TRUE(fs::exists(tool)) << tool;
    if (std::system("command -v python3 oggenc oggdec >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 or vorbis-tools missing";
    // The process id keeps runs going on at the same time apart. Ids are used again, so the
    // directory is emptied before the tool writes there.
    const fs::path out = fs::path(::testing::TempDir()) / ("gen_sounds_" + std::to_string(::getpid()));
    fs::remove_all(out);
    test_support::HostRun r = test_support::RunProgram(tool.string(), out.string());
    ASSERT_EQ(r.code, 0) << r.output;
    int compared = 0;
    for (const auto& e : fs::directory_iterator(out)) {
        const fs::path shipped = SoundsDir() / e.path().filename();
        ASSERT_TRUE(fs::exists(shipped)) << shipped << " is made but not shipped";
        // Compared inside EXPECT_TRUE so that a difference does not print whole sound files into
        // the output.
        EXPECT_TRUE(ReadBytes(e.path()) == ReadBytes(shipped))
            << shipped << " differs from what tools/gen_sounds makes";
        ++compared;
    }
    // If the tool made nothing, the loop would check nothing and the test would pass.
    EXPECT_GE(compared, 11);
    fs::remove_all(out);
}

TEST(SoundMix, FortyHitsInOneSecondKeepAFewVoicesOfThatKind) {
    ShippedAudio s;
    game::AudioManager& a = *s.audio;
    int most = 0;
    for (int frame = 0; frame < 60; ++frame) {
        // Forty hits spread over sixty frames: two frames in three get one.
        if (frame % 3 != 2) a.Chop();
        if (frame == 30) a.Mine();
        // Measured after the hit and before the frame moves on, so a voice that has just started
        // is included.
        most = std::max(most, s.system().activeVoicesOf(*a.srcSfx, *a.chop));
        s.world.Frame();
    }
    // Equality shows both that the limit is reached and that it is never passed.
    EXPECT_EQ(most, a.voicesPerKind);
    const auto chops = s.PlayedOf(a.chop);
    EXPECT_GE(chops.size(), 5u);  // voices free up as earlier hits end
    // Fewer than half of the forty hits may sound; the others are dropped while the voices are
    // busy.
    EXPECT_LT(chops.size(), 20u);
    // Other kinds are not held back by a busy one.
    EXPECT_EQ(s.PlayedOf(a.mine).size(), 1u);
    // And the hits that do sound differ a little from one another.
    float lo = 10, hi = 0, quietest = 10, loudest = 0;
    // Finds the spread of pitch and volume. The start values lie outside the expected range, so
    // the first record replaces all four.
    for (const auto& r : chops) {
        lo = std::min(lo, r.pitch);
        hi = std::max(hi, r.pitch);
        quietest = std::min(quietest, r.volume);
        loudest = std::max(loudest, r.volume);
    }
    EXPECT_GT(hi - lo, 0.01f);
    EXPECT_GT(lo, 0.9f);
    EXPECT_LT(hi, 1.1f);
    EXPECT_GT(loudest - quietest, 0.005f);
    EXPECT_LE(loudest, 1.0f);
}

// Three chops without a frame between them give one sound, and the falling tree, another kind,
// still gets its own. Half a second later a chop sounds again, so the hold is not permanent.
TEST(SoundMix, HitsLandingInOneFrameSoundOnce) {
    ShippedAudio s;
    game::AudioManager& a = *s.audio;
    // A sweep through three trees, and the last segment of one of them.
    a.Chop();
    a.Chop();
    a.Chop();
    a.TreeFall();
    EXPECT_EQ(s.PlayedOf(a.chop).size(), 1u);
    EXPECT_EQ(s.PlayedOf(a.treeFall).size(), 1u);
    s.world.Simulate(0.5);
    a.Chop();
    EXPECT_EQ(s.PlayedOf(a.chop).size(), 2u);
}

// Five picks 0.1 seconds apart must each be higher than the one before, yet stay below 1.2. After
// more than a second of quiet the sixth is back at 1.0.
TEST(SoundMix, AQuickSeriesOfPiecesClimbsInPitchAndStartsOverAfterAPause) {
    ShippedAudio s;
    game::AudioManager& a = *s.audio;
    for (int i = 0; i < 5; ++i) {
        a.Pick();
        s.world.Simulate(0.1);
    }
    s.world.Simulate(1.0);
    a.Pick();
    const auto picks = s.PlayedOf(a.pick);
    ASSERT_EQ(picks.size(), 6u);
    EXPECT_FLOAT_EQ(picks[0].pitch, 1.0f);
    for (size_t i = 1; i < 5; ++i) EXPECT_GT(picks[i].pitch, picks[i - 1].pitch) << i;
    EXPECT_LT(picks[4].pitch, 1.2f);  // a rise, not a squeak
    EXPECT_FLOAT_EQ(picks[5].pitch, 1.0f);
}

TEST(SoundMix, NothingPlaysWithTheSoundSwitchOff) {
    ShippedAudio s(0);
    game::AudioManager& a = *s.audio;
    a.Chop();
    a.TreeFall();
    a.Mine();
    a.RockBreak();
    a.Step();
    a.Coin();
    a.Hit();
    a.Pick();
    a.WaveStarted();
    // Three seconds leave time for anything started late, such as the fade to the wave music.
    // activeVoices also covers the two loops, which must not run either.
    s.world.Simulate(3);
    EXPECT_TRUE(s.system().played().empty());
    EXPECT_EQ(s.system().activeVoices(), 0);
}

TEST(SoundMix, AWaveCrossFadesToTheTenseLoopAndItsEndBack) {
    ShippedAudio s;
    game::AudioManager& a = *s.audio;
    // The full level is read from the source, so the test holds whatever volume the template sets.
    const float full = a.srcBgm->volume;
    ASSERT_GT(full, 0);
    EXPECT_FLOAT_EQ(a.srcBgmWave->volume, 0);
    // Both loops run from the start so the fade lands on the same beat.
    ASSERT_TRUE(a.srcBgm->isPlaying() && a.srcBgmWave->isPlaying());

    a.WaveStarted();
    // Halfway through an equal-power fade each loop is near 0.707 of full, and the squares add up
    // to 1. A linear fade would give 0.5 each and a sum of 0.5, far outside the 2% allowed below.
    s.world.Simulate(a.musicFade / 2);
    const float calm = a.srcBgm->volume, tense = a.srcBgmWave->volume;
    EXPECT_GT(calm, 0.2f * full);
    EXPECT_GT(tense, 0.2f * full);
    // Equal power: the music does not dip halfway.
    EXPECT_NEAR(calm * calm + tense * tense, full * full, 0.02f * full * full);
    // One and a half fade times have now passed, so this also shows that the volumes stay put once
    // the end is reached.
    s.world.Simulate(a.musicFade);
    EXPECT_NEAR(a.srcBgm->volume, 0, 1e-4f);
    EXPECT_NEAR(a.srcBgmWave->volume, full, 1e-4f);

    a.WaveCleared();
    // The extra 0.1 seconds makes sure that the fade has ended even if frames do not land exactly
    // on its length.
    s.world.Simulate(a.musicFade + 0.1);
    EXPECT_NEAR(a.srcBgm->volume, full, 1e-4f);
    EXPECT_NEAR(a.srcBgmWave->volume, 0, 1e-4f);
    // The music never restarted on the way.
    EXPECT_TRUE(s.system().played().empty());
}

TEST(SoundMix, TheEndOfALevelCalmsTheMusicWithEnemiesStillOut) {
    ShippedAudio s;
    game::AudioManager& a = *s.audio;
    game::GameManager* gm = s.world.Create("GameManager")->AddComponent<game::GameManager>();
    a.WaveStarted();
    s.world.Simulate(a.musicFade + 0.1);
    // Says that the calm loop is at about 0 without needing to know the full level: the wave loop
    // alone equals the sum of both.
    ASSERT_NEAR(a.srcBgmWave->volume, a.srcBgm->volume + a.srcBgmWave->volume, 1e-4f);
    // Only the phase changes and WaveCleared is never called, so the way back to the calm loop
    // must come from the game being over.
    gm->gp = game::GamePhase::GameOver;
    s.world.Simulate(a.musicFade + 0.1);
    EXPECT_NEAR(a.srcBgmWave->volume, 0, 1e-4f);
    EXPECT_GT(a.srcBgm->volume, 0.3f);
}
