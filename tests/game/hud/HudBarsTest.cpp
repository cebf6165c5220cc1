/*
 * Checks the HUD widgets that show changing values: floating numbers from a pool, health bars, the
 * wave progress bar, a single progress bar and the spawner indicators. An update call sets a
 * target and often some text, and the fill then moves there over 0.3 s, so the tests simulate time
 * between the call and the check of the fill. Totals of 0 recur because a fraction of them cannot
 * be computed; the fill is then expected to stay put. The pool manager and the time scale are
 * shared by the process and are reset around their use.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/flow/G.h"
#include "game/hud/BloodValueShow.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/NumberText.h"
#include "game/hud/ProgressControl.h"
#include "game/hud/ShowValue.h"
#include "game/pools/ObjectPoolManager.h"
#include "support/TestWorld.h"

using engine::Image;
using engine::SceneObject;
using engine::Vec3;
using game::G;

namespace {

class HudBarsTest : public ::testing::Test {
protected:
    // Cleared before and after a test because the pools live in a process-wide manager. TearDown
    // runs before the fixture's members are destroyed, so the pools are emptied while the world
    // still exists.
    void SetUp() override { game::ObjectPoolManager::instance().Destroy(); }
    void TearDown() override { game::ObjectPoolManager::instance().Destroy(); }

    Image* MakeImage(const std::string& name, float fill) {
        Image* img = world.Create(name)->AddComponent<Image>();
        img->type = engine::ImageType::Filled;
        img->fillAmount = fill;
        return img;
    }
    engine::test::TestWorld world;
};

}  // namespace

TEST_F(HudBarsTest, PooledNumberStartsWhiteAndOpaqueEveryTime) {
    auto* pool = game::ObjectPoolManager::instance().CreateObjectPool<game::NumberPool>(G::NUMBER_POOL_NAME);
    pool->SetPrefab("NumCanvas");

    G::ShowNumber("-12", engine::Color::Red(), Vec3(0, 1, 0));
    // The number's object is a child of the pool's parent, which is how the test gets hold of it
    // without a return value from ShowNumber.
    SceneObject* first = pool->parent->GetChild(0) ? &pool->parent->GetChild(0)->gameObject() : nullptr;
    ASSERT_NE(first, nullptr);
    auto* number = first->GetComponent<game::NumberText>();
    ASSERT_NE(number, nullptr);
    ASSERT_TRUE(number->numtext);
    EXPECT_EQ(number->numtext->text, "-12");
    EXPECT_EQ(number->numtext->color, engine::Color::Red());
    // Stands in for a half-finished fade, so that the reuse below has an alpha to restore.
    number->canvas->alpha = 0.3f;

    // It rises 1.2 in 0.6 s, then goes back to the pool.
    world.Simulate(0.3);
    // Halfway through the time a steady rise from 1 would be at 1.6. Being above 1.9 shows that
    // the motion is fast first and slows down.
    EXPECT_GT(first->transform().position().y, 1.9f);
    world.Simulate(0.35);
    EXPECT_FALSE(first->activeSelf());
    EXPECT_NEAR(first->transform().position().y, 2.2f, 1e-4f);
    EXPECT_EQ(pool->objQueue.size(), 1u);

    // Taken straight from the pool, not through ShowNumber, so nothing sets colour or distance
    // afterwards and the reset values can be seen.
    SceneObject* again = game::ObjectPoolManager::instance().GetGameObject(G::NUMBER_POOL_NAME, Vec3(5, 0, 0),
                                                                           Vec3(0), 0);
    ASSERT_EQ(again, first);
    EXPECT_EQ(number->numtext->color, engine::Color::White());
    EXPECT_FLOAT_EQ(number->canvas->alpha, 1.0f);
    EXPECT_FLOAT_EQ(number->startPosY, 0.0f);
    // The reset distance is 1; the 1.2 seen earlier was set for that one flight.
    EXPECT_FLOAT_EQ(number->flyUpDistance, 1.0f);
}

TEST_F(HudBarsTest, FillMovesOverPointThreeSecondsOfUnscaledTime) {
    auto* bar = world.Create("bar")->AddComponent<game::BloodValueShow>();
    auto* text = world.Create("t")->AddComponent<engine::Text>();
    bar->bloodImg = MakeImage("img", 0.4f);
    bar->bloodtext = text;
    world.Frame();
    // The 0.4 given to the image is overwritten at start.
    EXPECT_FLOAT_EQ(bar->bloodImg->fillAmount, 1.0f);  // a bar starts full until its first update

    engine::Time::timeScale = 0.0f;  // bars move while the game is paused too
    bar->UpdateBlood(100, 25);
    // The text changes at once, while the fill still has to travel from 1 to 25 / 100.
    EXPECT_EQ(text->text, "25");
    world.Simulate(0.15);
    const float mid = bar->bloodImg->fillAmount;
    EXPECT_LT(mid, 0.75f);
    EXPECT_GT(mid, 0.25f);
    world.Simulate(0.2);
    EXPECT_FLOAT_EQ(bar->bloodImg->fillAmount, 0.25f);

    // A total of 0 leaves the fill alone.
    bar->UpdateBlood(0, 0);
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(bar->bloodImg->fillAmount, 0.25f);
    EXPECT_EQ(text->text, "0");
    // Static as well, so it must be restored or later tests would run with frozen scaled time.
    engine::Time::timeScale = 1.0f;
}

TEST_F(HudBarsTest, WholeBarUpdateOverWavesFiveThreeFour) {
    auto* progress = world.Create("progress")->AddComponent<game::EnermyProgress>();
    std::vector<Image*> parts;
    for (int i = 0; i < 3; ++i) {
        SceneObject* seg = world.Create("seg" + std::to_string(i), &progress->transform(), false);
        progress->progressList.emplace_back(seg);
        parts.push_back(MakeImage("fill" + std::to_string(i), 0.5f));
        progress->progressPartList.emplace_back(parts.back());
    }
    // Just two of the three segments are shown, but the updates below still work on the hidden
    // third one.
    progress->InitProgressCount(2);
    EXPECT_TRUE(progress->progressList[0]->activeSelf());
    EXPECT_TRUE(progress->progressList[1]->activeSelf());
    EXPECT_FALSE(progress->progressList[2]->activeSelf());
    for (int n : {5, 3, 4}) progress->AddPart(n);

    progress->UpdateProgressPart(7);
    // Of 7 kills, 5 use up the first wave and 2 fall into the second wave of 3, so the segment
    // index is 1 and its fill goes to 2 / 3. Later segments are emptied, and the earlier one keeps
    // its fill.
    EXPECT_EQ(progress->currentPart, 1);
    EXPECT_FLOAT_EQ(parts[2]->fillAmount, 0.0f);  // emptied at once
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(parts[1]->fillAmount, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(parts[0]->fillAmount, 0.5f);

    // A kill count of 0 keeps the segment reached before.
    progress->UpdateProgressPart(0);
    EXPECT_EQ(progress->currentPart, 1);

    // Per-wave form, and a wave of 0 enemies leaves its fill unchanged.
    progress->UpdateProgressPart(0, 4);
    world.Simulate(0.4);
    // The two-argument form takes the segment index and the kills within that wave: 4 of 5.
    EXPECT_FLOAT_EQ(parts[0]->fillAmount, 0.8f);
    progress->enermyPart[2] = 0;
    parts[2]->fillAmount = 0.3f;
    progress->UpdateProgressPart(2, 1);
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(parts[2]->fillAmount, 0.3f);
    progress->UpdateProgressPart(7, 1);  // no such segment: ignored

    // The whole-bar form reaching a wave of 0 enemies leaves that segment alone too.
    progress->enermyPart = {5, 0};
    parts[1]->fillAmount = 0.3f;
    // Six kills are one more than the first wave holds, so the second segment is reached, and its
    // count of 0 must not be divided by.
    progress->UpdateProgressPart(6);
    EXPECT_EQ(progress->currentPart, 1);
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(parts[1]->fillAmount, 0.3f);
}

TEST_F(HudBarsTest, SingleBarTextAndCharacterBar) {
    SceneObject* holder = world.Create("pc");
    auto* pc = holder->AddComponent<game::ProgressControl>();
    // Checked right after AddComponent, which is why Show is called before the first animated
    // update.
    EXPECT_FALSE(holder->activeSelf());  // hides itself at creation
    pc->progressImg = MakeImage("pimg", 0.7f);
    pc->progressText = world.Create("ptext")->AddComponent<engine::Text>();
    pc->InitProgress(4);
    EXPECT_EQ(pc->progressText->text, "0/4");
    EXPECT_FLOAT_EQ(pc->progressImg->fillAmount, 0.0f);
    pc->Show();
    pc->UpdateProgress(3);
    EXPECT_EQ(pc->progressText->text, "0/4");  // rewritten when the fill ends
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(pc->progressImg->fillAmount, 0.75f);
    EXPECT_EQ(pc->progressText->text, "3/4");

    // A total of 0 leaves the fill where it was and still writes the text.
    pc->InitProgress(0);
    // Set after InitProgress, because that call empties the fill, as the 0.7 image above showed.
    pc->progressImg->fillAmount = 0.6f;
    pc->UpdateProgress(2);
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(pc->progressImg->fillAmount, 0.6f);
    EXPECT_EQ(pc->progressText->text, "2/0");

    auto* sv = world.Create("sv")->AddComponent<game::ShowValue>();
    sv->blood = MakeImage("blood", 1.0f);
    sv->rage = MakeImage("rage", 0.0f);
    sv->bloodText = world.Create("bt")->AddComponent<engine::Text>();
    // The first argument is the fraction for the fill and the second is the number to print; one
    // is not computed from the other.
    sv->UpdateBlood(0.5f, 125);
    sv->SetRageValue(0.25f);
    EXPECT_EQ(sv->bloodText->text, "125");
    // Rage is set directly and is right without any simulated time, unlike the blood fill, which
    // needs the wait below.
    EXPECT_FLOAT_EQ(sv->rage->fillAmount, 0.25f);
    world.Simulate(0.4);
    EXPECT_FLOAT_EQ(sv->blood->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(sv->bloodValue, 0.5f);
}

TEST_F(HudBarsTest, IndicatorWidgetsOnePerCaller) {
    auto* ui = world.Create("spawnerUI")->AddComponent<game::EnermySpawnerUI>();
    SceneObject* a = world.Create("a");
    SceneObject* b = world.Create("b");
    ui->PosUIList = {a, b};
    EXPECT_EQ(ui->CurPosUI(), a);
    EXPECT_EQ(ui->CurPosUI(), b);
    // Widgets are handed out in list order, one per call, and are not reused once the list is
    // spent, so callers must expect null.
    EXPECT_EQ(ui->CurPosUI(), nullptr);
}
