/*
 * Drives the toast through ToastManager in a small hand-built canvas and through a failing
 * DataCenter save. Each test builds a ToastScene, shows a message, and steps simulated time to
 * read the group's alpha and the object's active flag. The save test also works on the shared
 * StoredSettings, so it resets them before and after use and keeps its files in a folder of its
 * own.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/io/StoredSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "game/data/DataCenter.h"
#include "game/flow/G.h"
#include "game/hud/Toast.h"
#include "game/hud/ToastManager.h"
#include "support/TestWorld.h"

using engine::SceneObject;

namespace {

struct ToastScene {
    engine::test::TestWorld world;
    SceneObject* canvas = nullptr;
    SceneObject* toastObj = nullptr;
    game::Toast* toast = nullptr;
    ToastScene() {
        canvas = world.Create("Canvas");
        toastObj = world.Create("Toast", &canvas->transform());
        // Created after the toast, so the toast is not the last child at first and the
        // sibling-order check passes only if showing moves it.
        world.Create("Other", &canvas->transform());
        toast = toastObj->AddComponent<game::Toast>();
        toast->cg = toastObj->AddComponent<engine::CanvasGroup>();
        toast->toastText = world.Create("Text", &toastObj->transform())->AddComponent<engine::Text>();
        toast->toastText->color = engine::Color(0.2f, 0.3f, 0.4f, 1);
        // Starts hidden, so an active toast later on can only come from a call that shows it.
        toastObj->SetActive(false);
    }
    float alpha() const { return toast->cg->alpha; }
};

}  // namespace

TEST(Toast, FadesInHoldsAndFadesOut) {
    ToastScene s;
    game::ToastManager::Show("This is a test toast!", 1.0f);
    EXPECT_TRUE(s.toastObj->activeSelf());
    EXPECT_EQ(s.toast->toastText->text, "This is a test toast!");
    EXPECT_EQ(s.canvas->transform().children().back(), &s.toastObj->transform());  // drawn above its siblings

    // The checks fall at 0.1, 0.25, 1.15, 1.4 and 1.55 s after the call: during the fade-in, twice
    // at full alpha, near the end of the fade-out, and after the toast is switched off.
    s.world.Simulate(0.1);
    EXPECT_GT(s.alpha(), 0.2f);
    EXPECT_LT(s.alpha(), 0.8f);
    s.world.Simulate(0.15);
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    s.world.Simulate(0.9);  // about 1 s fully visible
    EXPECT_FLOAT_EQ(s.alpha(), 1.0f);
    EXPECT_TRUE(s.toastObj->activeSelf());
    s.world.Simulate(0.25);
    EXPECT_LT(s.alpha(), 0.8f);
    s.world.Simulate(0.15);
    EXPECT_FALSE(s.toastObj->activeSelf());
    EXPECT_FLOAT_EQ(s.alpha(), 0.0f);
    // The fade works on the group's alpha, so the text keeps the colour it was given.
    EXPECT_EQ(s.toast->toastText->color, engine::Color(0.2f, 0.3f, 0.4f, 1));
}

TEST(Toast, ASecondShowEndsWithTheFirst) {
    ToastScene s;
    game::ToastManager::Show("first", 1.0f);
    s.world.Simulate(0.5);
    game::ToastManager::Show("second", 1.0f);
    EXPECT_EQ(s.toast->toastText->text, "second");
    // The first run ends at about 1.4 s and deactivates the toast, which ends the second run too.
    s.world.Simulate(1.0);
    // This is 1.5 s after the first call but only 1.0 s after the second, which on its own would
    // still be holding.
    EXPECT_FALSE(s.toastObj->activeSelf());
    s.world.Simulate(1.0);
    EXPECT_FALSE(s.toastObj->activeSelf());
}

TEST(Toast, FoundAgainAfterTheCanvasIsGone) {
    {
        ToastScene s;
        game::ToastManager::Show("one", 0.1f);
        EXPECT_TRUE(s.toastObj->activeSelf());
    }
    ToastScene fresh;
    // The toast shown in the block above was destroyed with its world, so the manager must find
    // the new one instead of using a kept pointer.
    game::ToastManager::Show("two", 0.1f);
    EXPECT_TRUE(fresh.toastObj->activeSelf());
    EXPECT_EQ(fresh.toast->toastText->text, "two");
}

TEST(Toast, AStoreThatCannotBeSavedIsToldOnceAndRetriedAtEverySave) {
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::path(::testing::TempDir()) / ("toast_save_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A file where the settings folder should be: no save can succeed, whoever runs the test.
    std::ofstream(dir / "blocked") << "x";
    const fs::path file = dir / "blocked" / "settings.json";
    auto& settings = engine::StoredSettings::Get();
    settings.ResetForTests();
    (void)settings.Open(file.string());

    ToastScene s;
    game::DataCenter dc;
    dc.AddMoney(40);
    // The error count runs on across tests, so it is compared with a value taken just before the
    // save.
    const int errors = engine::Log::ErrorCount();
    dc.Save();
    EXPECT_GT(engine::Log::ErrorCount(), errors);
    EXPECT_TRUE(s.toastObj->activeSelf());
    EXPECT_EQ(s.toast->toastText->text, game::DataCenter::kSaveFailedText);
    // Long enough for the message to end, so that a second one would be visible as an active
    // toast.
    s.world.Simulate(4);
    EXPECT_FALSE(s.toastObj->activeSelf());

    const int errorsAfterFirst = engine::Log::ErrorCount();
    dc.AddMoney(2);
    dc.Save();
    EXPECT_GT(engine::Log::ErrorCount(), errorsAfterFirst);  // tried again
    EXPECT_FALSE(s.toastObj->activeSelf());                   // but not told again

    // With the blocking file gone, its name is free to become the settings folder and the next
    // save can succeed.
    fs::remove(dir / "blocked");
    dc.Save();
    EXPECT_FALSE(s.toastObj->activeSelf());
    // Resetting and reopening makes the value come from the file, not from memory; it holds 40 + 2
    // = 42, including the money from the saves that failed.
    settings.ResetForTests();
    ASSERT_TRUE(settings.Open(file.string()));
    EXPECT_EQ(settings.GetString(game::G::DATA_CENTER), R"({"keys":["Money"],"values":[42]})");
    settings.ResetForTests();
    fs::remove_all(dir);
}
