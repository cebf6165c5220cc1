// The HUD's wood and stone counters against the pieces the character carries, checked after every frame
// of a scripted run of the real scenes (the state stream carries counts, not what the HUD shows).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/ButtonFinder.h"
#include "app/InputScript.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "game/flow/GameManager.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"

namespace {

struct Counts {
    int frames = 0;       ///< frames at which the HUD could be compared
    int maxWood = 0;
    int maxStone = 0;
};

/// Plays a script on the play scene at 60 fps, comparing the counters after each frame.
Counts PlayAndCompare(const std::string& script, double seconds) {
    using namespace engine;
    const std::filesystem::path settings =
        std::filesystem::path(::testing::TempDir()) / ("hud_counts_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(settings);
    (void)StoredSettings::Get().Open(settings.string());
    Counts c;
    {
        MainLoop loop;
        Random::InitState(1);
        SceneLoader::Install();
        Result<void> r = SceneLoader::LoadScene(loop, "PlayScene");
        EXPECT_TRUE(r.ok()) << r.Message();
        if (!r.ok()) return c;
        engine::Result<std::vector<app::ScriptAction>> actions = app::LoadInputScript(script);
        EXPECT_TRUE(actions) << actions.Message();
        app::ScriptPlayer player(actions ? std::move(*actions) : std::vector<app::ScriptAction>(),
                                 Vec2(static_cast<float>(Screen::width), static_cast<float>(Screen::height)),
                                 app::FindBoundButton);
        const int frames = static_cast<int>(seconds * 60);
        for (int f = 0; f < frames; ++f) {
            if (!player.Before(Time::time)) break;
            loop.Frame(1.0f / 60.0f);
            game::GameManager* gm = game::GameManager::instance.Get();
            game::PlayUI* hud = gm ? gm->playUI.Get() : nullptr;
            auto* pc = loop.FindObjectOfType<game::PlayerControl>();
            if (!hud || !pc || !hud->woodText || !hud->stoneText) continue;
            ++c.frames;
            const int wood = static_cast<int>(pc->woodList.size());
            const int stone = static_cast<int>(pc->stoneList.size());
            c.maxWood = std::max(c.maxWood, wood);
            c.maxStone = std::max(c.maxStone, stone);
            // One failure is enough to see the drift; thousands of copies would bury it.
            if (hud->woodText->text != std::to_string(wood) || hud->stoneText->text != std::to_string(stone)) {
                ADD_FAILURE() << "at t=" << Time::time << " the HUD shows wood " << hud->woodText->text << ", stone "
                              << hud->stoneText->text << " while the character carries " << wood << " and "
                              << stone;
                break;
            }
        }
    }
    std::filesystem::remove(settings);
    return c;
}

}  // namespace

TEST(HudCounts, WoodCounterFollowsTheCarriedStackEveryFrame) {
    const Counts c = PlayAndCompare(std::string(LEVEL_SCRIPTS_DIR) + "/forest.jsonl", 40);
    EXPECT_GT(c.frames, 1000);
    // Without pieces arriving the comparison would only ever see zeros.
    EXPECT_GE(c.maxWood, 5);
}

TEST(HudCounts, StoneCounterFollowsTheCarriedStackEveryFrame) {
    const Counts c = PlayAndCompare(std::string(LEVEL_SCRIPTS_DIR) + "/rocks.jsonl", 40);
    EXPECT_GT(c.frames, 1000);
    EXPECT_GE(c.maxStone, 2);
}
