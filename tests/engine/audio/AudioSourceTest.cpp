#include <gtest/gtest.h>

#include <cstdlib>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include "WavBuilder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/core/SceneObject.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

AudioClipPtr Clip(const char* name, float seconds) {
    Result<AudioClipPtr> c = AudioClip::Decode(test::SilenceWav(seconds), name);
    EXPECT_TRUE(c) << c.Message();
    return c ? *c : nullptr;
}

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        source = world.Create("Sfx")->AddComponent<AudioSource>();
        tap = Clip("tap", 0.5f);
        music = Clip("music", 1.0f);
    }
    AudioSystem& audio() { return world.loop().GetSystem<AudioSystem>(); }
    test::TestWorld world{50};  // 0.02 s frames
    AudioSource* source = nullptr;
    AudioClipPtr tap, music;
};

TEST_F(AudioSourceTest, OneShotsOverlapAndEndWithTheirClips) {
    EXPECT_TRUE(audio().silent());
    source->volume = 0.5f;
    source->PlayOneShot(tap);
    world.Simulate(0.2);
    source->PlayOneShot(tap, 0.5f);
    EXPECT_EQ(audio().activeVoicesOf(*source), 2);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_EQ(audio().played().size(), 2u);
    EXPECT_EQ(audio().played()[0].clip, "tap");
    EXPECT_TRUE(audio().played()[0].oneShot);
    EXPECT_FLOAT_EQ(audio().played()[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(audio().played()[1].volume, 0.25f);
    EXPECT_NEAR(audio().played()[1].time - audio().played()[0].time, 0.2, 1e-6);

    // The first ends at 0.5 s, the second 0.2 s later.
    world.Simulate(0.32);
    EXPECT_EQ(audio().activeVoicesOf(*source), 1);
    world.Simulate(0.2);
    EXPECT_EQ(audio().activeVoicesOf(*source), 0);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PitchedOneShotsLastTheirLengthOverThePitchAndCountPerClip) {
    source->PlayOneShot(tap, 1, 2.0f);   // 0.25 s at twice the rate
    source->PlayOneShot(tap, 1, 0.5f);   // 1 s at half
    source->PlayOneShot(music, 1, 0);    // no rate: nothing plays
    source->PlayOneShot(music, 1, -1);
    ASSERT_EQ(audio().played().size(), 2u);
    EXPECT_FLOAT_EQ(audio().played()[0].pitch, 2.0f);
    EXPECT_EQ(audio().activeVoicesOf(*source, *tap), 2);
    EXPECT_EQ(audio().activeVoicesOf(*source, *music), 0);
    world.Simulate(0.3);
    EXPECT_EQ(audio().activeVoicesOf(*source, *tap), 1);
    world.Simulate(0.6);
    EXPECT_EQ(audio().activeVoicesOf(*source, *tap), 1);
    world.Simulate(0.12);
    EXPECT_EQ(audio().activeVoicesOf(*source, *tap), 0);
}

TEST_F(AudioSourceTest, DelayedPlayStartsAfterItsDelayAndCountsAsPlayingMeanwhile) {
    source->clip = tap;
    source->PlayDelayed(0.3f);
    EXPECT_TRUE(source->isPlaying());
    world.Simulate(0.28);
    EXPECT_TRUE(audio().played().empty());
    world.Simulate(0.02);
    ASSERT_EQ(audio().played().size(), 1u);
    EXPECT_TRUE(audio().played()[0].delayed);
    EXPECT_FALSE(audio().played()[0].oneShot);
    EXPECT_NEAR(audio().played()[0].time, 0.3, 1e-6);
    // A one-shot during the main clip leaves it playing; Play restarts only the main clip.
    source->PlayOneShot(music);
    source->Play();
    EXPECT_EQ(audio().activeVoicesOf(*source), 2);
    world.Simulate(0.5);
    EXPECT_EQ(audio().activeVoicesOf(*source), 1);  // the restarted tap is over, the music goes on
    // A second delayed play replaces a waiting one.
    source->PlayDelayed(1);
    source->PlayDelayed(0.1f);
    world.Simulate(0.12);
    EXPECT_EQ(audio().played().size(), 4u);
    world.Simulate(1.0);
    EXPECT_EQ(audio().played().size(), 4u);  // the replaced 1 s wait never plays
}

TEST_F(AudioSourceTest, LoopPauseMuteAndStop) {
    source->clip = music;
    source->loop = true;
    source->Play();
    world.Simulate(2.5);
    EXPECT_TRUE(source->isPlaying());  // a looping clip does not end
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    world.Simulate(5);
    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    source->loop = false;
    world.Simulate(0.5 + 0.02);  // 0.5 s into the clip when it was paused
    EXPECT_FALSE(source->isPlaying());

    source->mute = true;
    source->PlayOneShot(tap);
    EXPECT_FLOAT_EQ(audio().played().back().volume, 0);
    EXPECT_TRUE(source->isPlaying());  // muted sounds still run their course
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(audio().activeVoices(), 0);
}

TEST_F(AudioSourceTest, DisabledOrDestroyedSourcesFallSilentAndPlayOnAwakePlays) {
    source->clip = music;
    source->loop = true;
    source->Play();
    source->gameObject().SetActive(false);
    EXPECT_EQ(audio().activeVoices(), 0);

    SceneObject* bgm = world.Create("Bgm", nullptr, false);
    AudioSource* s2 = bgm->AddComponent<AudioSource>();
    s2->clip = music;
    s2->playOnAwake = true;
    bgm->SetActive(true);
    EXPECT_TRUE(s2->isPlaying());
    world.loop().Destroy(bgm);
    world.Frame();
    EXPECT_EQ(audio().activeVoices(), 0);
}

TEST_F(AudioSourceTest, RealDeviceKeepsTheSameBookkeeping) {
#ifdef __EMSCRIPTEN__
    // OpenAL plays through Web Audio, which node lacks; the browser test runs this inside the page.
    if (!EM_ASM_INT({ return typeof AudioContext !== 'undefined' || typeof webkitAudioContext !== 'undefined'; }))
        GTEST_SKIP() << "no Web Audio here";
#endif
    // OpenAL Soft's null backend: a real device that needs no sound card.
    setenv("ALSOFT_DRIVERS", "null", 1);
    ASSERT_TRUE(audio().UseOpenAl());
    EXPECT_FALSE(audio().silent());
    source->PlayOneShot(tap);
    source->PlayOneShot(tap);
    world.Frame();
    EXPECT_EQ(audio().activeVoicesOf(*source), 2);
    auto* device = dynamic_cast<OpenAlDevice*>(const_cast<AudioDevice*>(audio().device()));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->PlayingSources(), 2);
    source->Stop();
    EXPECT_EQ(device->PlayingSources(), 0);
}

}  // namespace
