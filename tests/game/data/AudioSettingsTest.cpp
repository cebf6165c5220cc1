/*
 * Builds a sound manager and a settings panel in a test world, and checks that a click on a switch
 * reaches the stored setting, the switch picture and the next tap sound. One fixture assembles the
 * objects by hand, while the last tests load a scene from JSON or instantiate the shipped
 * template. The tests share process-wide state: the StoredSettings singleton,
 * AudioManager::instance and the Resources root. A value that a test wants the components to start
 * with must be stored before the frame that starts them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioSource.h"
#include "engine/io/StoredSettings.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/data/AudioManager.h"
#include "game/data/SettingsUI.h"
#include "game/data/Switch.h"
#include "game/flow/G.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using game::G;

namespace {

// 4000 samples at 8000 Hz give half a second of mono sound, long enough that a source started just
// before is still playing when the test asks.
engine::AudioClipPtr Beep() {
    engine::PcmData pcm;
    pcm.channels = 1;
    pcm.sampleRate = 8000;
    pcm.samples.assign(4000, 1000);
    return engine::AudioClip::FromPcm("beep", pcm);
}

// The raw pointers refer to components made through world and are never deleted here, so they are
// usable only while this struct lives.
struct SettingsScene {
    engine::test::TestWorld world;
    game::AudioManager* audio = nullptr;
    game::SettingsUI* settings = nullptr;
    game::Switch* soundSwitch = nullptr;
    game::Switch* hapticsSwitch = nullptr;
    engine::Button* soundButton = nullptr;

    SettingsScene() {
        SceneObject* a = world.Create("AudioManager");
        // Both sources go on before the manager; the first test expects srcBgm and srcSfx to be
        // two different ones.
        a->AddComponent<engine::AudioSource>();
        a->AddComponent<engine::AudioSource>();
        audio = a->AddComponent<game::AudioManager>();
        audio->tap = Beep();

        SceneObject* panel = world.Create("Settings", nullptr, false);
        settings = panel->AddComponent<game::SettingsUI>();
        soundSwitch = MakeSwitch(panel, "Sound", "SettingsUI.ToggleAudio", &soundButton);
        // MakeSwitch writes through its last argument unconditionally, so a target is needed even
        // though no test clicks this button.
        engine::Button* unused = nullptr;
        hapticsSwitch = MakeSwitch(panel, "Haptics", "SettingsUI.ToggleHaptics", &unused);
        settings->audioSwitch = soundSwitch;
        settings->hapticsSwitch = hapticsSwitch;
        world.Frame();
    }
    // The handler is text in the form "SettingsUI.ToggleAudio". The click test depends on it
    // leading to that method, so renaming the method means changing the string too.
    game::Switch* MakeSwitch(SceneObject* panel, const std::string& name, const std::string& handler,
                             engine::Button** button) {
        // The object is activated only at the end, after its sprite, handler and both switch
        // pictures are set.
        SceneObject* o = world.Create(name, &panel->transform(), false);
        o->AddComponent<engine::Image>()->sprite = "on";
        *button = o->AddComponent<engine::Button>();
        (*button)->onClick = handler;
        auto* s = o->AddComponent<game::Switch>();
        s->spOn = "on";
        s->spOff = "off";
        o->SetActive(true);
        return s;
    }
    // Stops the effect source first, because a half-second beep left from an earlier call would
    // otherwise count as a tap that was heard.
    bool TapHeard() {
        audio->srcSfx->Stop();
        audio->Tap();
        return audio->srcSfx->isPlaying();
    }
};

}  // namespace

TEST(Settings, FirstRunSwitchesOnAndTheSoundSwitchSilencesTheNextTap) {
    SettingsScene s;
    ASSERT_TRUE(s.audio->srcSfx);
    EXPECT_NE(s.audio->srcSfx.Get(), s.audio->srcBgm.Get());
    EXPECT_TRUE(s.TapHeard());

    s.settings->Show();
    s.world.Frame();
    EXPECT_TRUE(s.settings->audioOn);
    EXPECT_TRUE(s.settings->hapticsOn);
    EXPECT_TRUE(s.soundSwitch->IsOn);
    EXPECT_EQ(s.soundSwitch->img->sprite, "on");

    s.soundButton->Click();
    // The fallback -1 is neither off nor on, so a key that was never written fails this check
    // instead of passing as 0.
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(G::AUDIO, -1), 0);
    EXPECT_FALSE(s.soundSwitch->IsOn);
    EXPECT_EQ(s.soundSwitch->img->sprite, "off");
    EXPECT_FALSE(s.TapHeard());

    s.soundButton->Click();
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(G::AUDIO, -1), 1);
    EXPECT_EQ(s.soundSwitch->img->sprite, "on");
    EXPECT_TRUE(s.TapHeard());
}

TEST(Settings, StoredOffShowsTheOffPicture) {
    // Stored before the scene is built. The sound key is left alone, which shows that one switch
    // being off does not affect the other.
    engine::StoredSettings::Get().SetInt(G::HAPTICS, 0);
    SettingsScene s;
    s.settings->Show();
    s.world.Frame();
    EXPECT_TRUE(s.settings->audioOn);
    EXPECT_FALSE(s.settings->hapticsOn);
    EXPECT_EQ(s.hapticsSwitch->img->sprite, "off");
    EXPECT_EQ(s.soundSwitch->img->sprite, "on");
    s.settings->ToggleHaptics();
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(G::HAPTICS, -1), 1);
}

TEST(AudioManager, OneManagerAcrossSceneReloads) {
    const auto dir = std::filesystem::temp_directory_path() / "audio_reload_assets";
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the scene is loaded from it.
    std::ofstream(dir / "scenes" / "AudioScene.json") << R"({"objects": [
        {"name": "AudioManager", "components": [{"type": "AudioSource", "loop": true}, {"type": "AudioSource"},
                                                {"type": "AudioManager"}]},
        {"name": "Other"}]})";
    const std::string oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(dir.string());
    {
        // The inner scope ends the world before the root is put back and the directory is deleted.
        engine::test::TestWorld world;
        auto count = [&] {
            std::vector<game::AudioManager*> all;
            world.loop().FindObjectsOfType(all, true);
            return all.size();
        };
        ASSERT_TRUE(world.loop().LoadSceneNow("AudioScene"));
        world.Frame();
        game::AudioManager* first = game::AudioManager::instance.Get();
        ASSERT_NE(first, nullptr);
        // Each reload brings another AudioManager object from the JSON. After two frames one must
        // remain, and it must be the original object, not a replacement.
        for (int i = 0; i < 2; ++i) {
            world.loop().LoadScene("AudioScene");
            world.Frame();
            world.Frame();
            EXPECT_EQ(count(), 1u);
            EXPECT_EQ(game::AudioManager::instance.Get(), first);
            EXPECT_TRUE(first->srcSfx);
        }
    }
    engine::Resources::SetRoot(oldRoot);
    std::filesystem::remove_all(dir);
}

TEST(AudioManager, MusicStartsWithTheFirstFrameAsTheSoundSwitchSays) {
    // Here -1 stands for a key that is not stored at all. Music must start for -1 and 1, and stay
    // silent for 0.
    for (const int stored : {-1, 1, 0}) {
        // Without this reset the value stored in the previous pass would still be there.
        engine::StoredSettings::Get().ResetForTests();
        if (stored >= 0) engine::StoredSettings::Get().SetInt(G::AUDIO, stored);
        engine::test::TestWorld world;
        SceneObject* a = world.Create("AudioManager");
        auto* bgm = a->AddComponent<engine::AudioSource>();
        bgm->clip = Beep();
        bgm->loop = true;
        a->AddComponent<engine::AudioSource>();
        a->AddComponent<game::AudioManager>();
        EXPECT_FALSE(bgm->isPlaying());
        world.Frame();
        EXPECT_EQ(bgm->isPlaying(), stored != 0) << "stored Audio " << stored;
    }
}

TEST(AudioManager, TheShippedTemplateHasItsClipsAndSources) {
    engine::test::TestWorld world;
    ASSERT_NE(engine::Instantiate("UI/AudioManager"), nullptr);
    world.Frame();
    game::AudioManager* audio = game::AudioManager::instance.Get();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->tap && audio->pick && audio->ticking);
    ASSERT_TRUE(audio->srcBgm && audio->srcSfx);
    EXPECT_TRUE(audio->srcBgm->isPlaying());
    audio->Tap();
    EXPECT_TRUE(audio->srcSfx->isPlaying());
}
