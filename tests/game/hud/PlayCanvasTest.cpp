// The shipped HUD template, loaded the way the play scene loads it: a GameManager first, referring into
// the canvas, then the canvas itself. Its controls are driven through real touches.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/data/DataCenter.h"
#include "game/data/SettingsUI.h"
#include "game/data/Switch.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/hud/DebugPanel.h"
#include "game/hud/EnermyProgress.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/MonsterIndicator.h"
#include "game/hud/PlayUI.h"
#include "game/hud/ResultUI.h"
#include "game/hud/ScreenEdgeTips.h"
#include "game/hud/Toast.h"
#include "game/hud/ToastManager.h"
#include "support/TestWorld.h"
#include "HudChecks.h"

using engine::SceneObject;
using engine::TouchPhase;
using engine::Vec2;

namespace {

// The manager's entry comes first, so its references name objects that only the later template
// entry brings in; they can resolve only once the whole scene is loaded. In each one the text
// after "@" is an object path and the text after "#" the component wanted there, so
// "@Canvas/ResultUI#ResultUI" ends up in gm->resultUI.
const char* kScene = R"({"objects": [
  {"name": "GameManager", "components": [{"type": "GameManager", "playUI": "@Canvas#PlayUI",
    "resultUI": "@Canvas/ResultUI#ResultUI", "settingsUI": "@Canvas/Settings#SettingsUI", "flyCoinPrefab": "UI/FlyCoin"}]},
  {"template": "UI/PlayCanvas"}
]})";

// Gives each test a freshly loaded scene that has already run one frame. The raw pointers canvas
// and gm belong to that scene and mean nothing beyond the test.
class PlayCanvasTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, which is why the tests use canvas
    // and gm without checking them again. The closing frame matters: the tests look at texts and
    // switched-off panels as they stand after it.
    void SetUp() override {
        engine::Context::Get().Reset();
        const engine::Result<void> r = world.LoadJson(kScene, "PlayCanvasTest.json");
        ASSERT_TRUE(r.ok()) << r.Message();
        canvas = world.loop().Find("Canvas");
        ASSERT_NE(canvas, nullptr);
        gm = game::GameManager::instance.Get();
        ASSERT_NE(gm, nullptr);
        world.Frame();
    }
    void TearDown() override { engine::Context::Get().Reset(); }

    // The path is relative to the canvas, so "Settings" means Canvas/Settings. Objects that are
    // switched off are found too, and the tests rely on that when they check that a panel is shut.
    // An unknown path gives null, and many callers dereference the result at once, so a widget
    // renamed in the template must be renamed here.
    SceneObject* At(const std::string& path) {
        engine::Transform* t = canvas->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }

    // A missing path reaches the shared helper as null and fails there under its own name. The
    // macro returns from this helper only: after a failed tap the test is marked failed, but its
    // body goes on with the next statement. Each good tap runs two frames, one for the press and
    // one for the lift.
    void Tap(const std::string& path) { ASSERT_NO_FATAL_FAILURE(hudtest::Tap(world, At(path), path)); }

    engine::test::TestWorld world;
    SceneObject* canvas = nullptr;
    game::GameManager* gm = nullptr;
};

TEST_F(PlayCanvasTest, EveryHudFieldIsWiredToAWidget) {
    EXPECT_EQ(gm->playUI.Get(), canvas->GetComponent<game::PlayUI>());
    ASSERT_TRUE(gm->resultUI);
    ASSERT_TRUE(gm->settingsUI);

    const game::PlayUI& ui = *gm->playUI;
    EXPECT_TRUE(ui.tipText && ui.coinText && ui.levelText && ui.moneyIcon && ui.nextButton && ui.coinTextAnim);
    EXPECT_TRUE(ui.progress && ui.SpawnerUI && ui.chooesTower && ui.guide && ui.rageTarget);
    EXPECT_TRUE(ui.woodText && ui.stoneText && ui.woodanimator && ui.stoneanimator);
    EXPECT_EQ(ui.levelText->text, "Level 1");
    EXPECT_EQ(ui.coinText->text, "0");
    // Counters start with their animators off, so their first change plays the entry bump.
    EXPECT_FALSE(ui.coinTextAnim->enabled());
    EXPECT_FALSE(ui.woodanimator->enabled());
    EXPECT_FALSE(ui.stoneanimator->enabled());

    // Play starts with the tip and the start control, nothing else in the way.
    EXPECT_TRUE(ui.tipText->gameObject().activeInHierarchy());
    EXPECT_FALSE(ui.progress->gameObject().activeSelf());
    EXPECT_FALSE(ui.chooesTower->activeSelf());
    EXPECT_FALSE(ui.guide->activeSelf());
    EXPECT_FALSE(ui.nextButton->gameObject().activeSelf());
    EXPECT_FALSE(At("Settings")->activeSelf());
    EXPECT_FALSE(At("Debug")->activeSelf());

    // The two lists are read side by side, so they must have the same length. They must not be
    // empty either, or the loop below would pass without having looked at a single fill.
    ASSERT_FALSE(ui.progress->progressList.empty());
    EXPECT_EQ(ui.progress->progressList.size(), ui.progress->progressPartList.size());
    for (const auto& fill : ui.progress->progressPartList) {
        ASSERT_TRUE(fill);
        EXPECT_EQ(fill->type, engine::ImageType::Filled);
    }
    // Off-screen indicators read child 0 as the waiting-time fill and child 1 as the arrow.
    ASSERT_GE(ui.SpawnerUI->PosUIList.size(), 4u);
    for (const auto& w : ui.SpawnerUI->PosUIList) {
        ASSERT_TRUE(w);
        // Guards the GetChild(0) below. The arrow at child 1 is only counted; what it carries is
        // not examined.
        ASSERT_GE(w->transform().childCount(), 2);
        auto* fill = w->transform().GetChild(0)->gameObject().GetComponent<engine::Image>();
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->type, engine::ImageType::Filled);
    }

    const game::ResultUI& result = *gm->resultUI;
    EXPECT_TRUE(result.successPanel && result.failPanel && result.failMask && result.rewardText);
    EXPECT_FALSE(result.successPanel->activeSelf());
    EXPECT_FALSE(result.failPanel->activeSelf());
    EXPECT_FALSE(result.failMask->activeSelf());
    EXPECT_TRUE(gm->settingsUI->audioSwitch && gm->settingsUI->hapticsSwitch);

    // Emptied first, so the comparison below shows that Prepare() found the canvas by itself and
    // did not merely keep a value it already had.
    game::ToastManager::canvas.Reset();
    game::ToastManager::Prepare();
    EXPECT_EQ(game::ToastManager::canvas.Get(), canvas);
    EXPECT_TRUE(game::ToastManager::curToast);
    EXPECT_TRUE(game::ToastManager::curToast->cg && game::ToastManager::curToast->toastText);
}

// Buttons name their handler as text, "Type.Method", so a typing error in the template would
// otherwise show up only when someone presses the button. The walk also enters panels that are
// switched off, which covers buttons no touch could reach at the start.
TEST_F(PlayCanvasTest, EveryButtonNamesARegisteredHandler) {
    std::set<int> towerIds;
    int buttons = 0;
    hudtest::Walk(canvas, [&](SceneObject* o) {
        auto* b = o->GetComponent<engine::Button>();
        if (!b) return;
        ++buttons;
        // In "GameManager.TowerBtnChoose" the dot is at 11: the first 11 characters are the type
        // to look up, and the text from 12 on is the method. The fatal checks leave only the
        // lambda, so one bad button does not stop the walk from testing the others.
        const size_t dot = b->onClick.find('.');
        ASSERT_NE(dot, std::string::npos) << o->name() << ": \"" << b->onClick << "\"";
        const engine::TypeInfo* type = engine::TypeRegistry::Get().Find(b->onClick.substr(0, dot));
        ASSERT_NE(type, nullptr) << o->name() << ": \"" << b->onClick << "\"";
        EXPECT_NE(type->FindMethod(b->onClick.substr(dot + 1)), nullptr) << o->name() << ": \"" << b->onClick << "\"";
        // The tower buttons share one handler and differ only in their argument. The set must be
        // exactly 1 and 2, so a missing or an unknown tower number fails, while two buttons with
        // the same number would count as one.
        if (b->onClick == "GameManager.TowerBtnChoose") towerIds.insert(b->arg);
    });
    // A lower bound, so new buttons need no change here, but a walk that found hardly any could
    // not pass.
    EXPECT_GE(buttons, 15);
    EXPECT_EQ(towerIds, (std::set<int>{1, 2}));
}

// The order of the taps is part of the test. A tap needs its control shown and on top, so Settings
// is opened before the test panel, and the test panel is closed before the close button of
// Settings can be reached.
TEST_F(PlayCanvasTest, StartSettingsAndTestControlsWorkByTouch) {
    Tap("Tip/StartButton");
    world.Simulate(0.7);
    EXPECT_EQ(gm->gp, game::GamePhase::Start);
    EXPECT_FALSE(At("Tip")->activeInHierarchy());
    EXPECT_TRUE(At("Guide")->activeSelf());

    Tap("Top/SettingsButton");
    ASSERT_TRUE(At("Settings")->activeSelf());
    Tap("Settings/Panel/AudioRow/Audio");
    // The fallback is 1, so reading 0 proves that the tap really stored a value; a key never
    // written would read as 1 and fail. The next lines expect the same "off" in the settings
    // panel, in the switch and in the picture drawn for it.
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(game::G::AUDIO, 1), 0);
    EXPECT_FALSE(gm->settingsUI->audioOn);
    EXPECT_FALSE(gm->settingsUI->audioSwitch->IsOn);
    EXPECT_EQ(At("Settings/Panel/AudioRow/Audio")->GetComponent<engine::Image>()->sprite, "ring");
    Tap("Settings/Panel/HapticsRow/Haptics");
    EXPECT_EQ(engine::StoredSettings::Get().GetInt(game::G::HAPTICS, 1), 0);

    // The test panel hands out money: a player's run leaves it shut.
    game::DebugPanel::allowed = false;
    Tap("Settings/Panel/DebugButton");
    EXPECT_FALSE(At("Debug")->activeSelf());
    game::DebugPanel::allowed = true;
    // The same button as two lines before, with only the flag changed, so the flag alone decides
    // whether the panel opens.
    Tap("Settings/Panel/DebugButton");
    ASSERT_TRUE(At("Debug")->activeSelf());
    Tap("Debug/Panel/Toast");
    EXPECT_TRUE(At("Toast")->activeSelf());
    EXPECT_EQ(At("Toast/Text")->GetComponent<engine::Text>()->text, "This is a test toast!");

    // Only the difference counts, so it does not matter what was in the purse before. The money is
    // read again 0.8 simulated seconds after the tap, and any gain from 50 to 199 is accepted,
    // both ends included.
    const int before = game::G::dc.GetMoney();
    Tap("Debug/Panel/FlyMoney");
    world.Simulate(0.8);
    const int gained = game::G::dc.GetMoney() - before;
    EXPECT_GE(gained, 50);
    EXPECT_LE(gained, 199);

    Tap("Debug/Panel/CloseButton");
    EXPECT_FALSE(At("Debug")->activeSelf());
    // The flag belongs to the class and not to this scene, so it is shut again here; left on, it
    // would carry over into whatever runs next.
    game::DebugPanel::allowed = false;
    Tap("Settings/Panel/CloseButton");
    EXPECT_FALSE(At("Settings")->activeSelf());
}

TEST_F(PlayCanvasTest, TowerChooserAndResultPanelWorkByTouch) {
    // Opened without a tower behind it, so the tap below tests only the chooser itself: it closes,
    // and isMaskUI, off while it was open, is on again.
    gm->ShowTowerUI(nullptr);
    ASSERT_TRUE(At("ChooseTower")->activeSelf());
    EXPECT_FALSE(gm->isMaskUI);
    Tap("ChooseTower/Tower2");
    EXPECT_FALSE(At("ChooseTower")->activeSelf());
    EXPECT_TRUE(gm->isMaskUI);

    gm->ShowResult(false);
    EXPECT_TRUE(At("ResultUI/FailPanel")->activeSelf());
    EXPECT_FALSE(At("ResultUI/SuccessPanel")->activeSelf());
    EXPECT_TRUE(At("ResultUI/FailPanel/RetryButton")->GetComponent<engine::Button>() != nullptr);
    // The retry button is only looked for and not pressed, so nothing has closed this panel; it is
    // put away by hand before the other result is shown.
    At("ResultUI/FailPanel")->SetActive(false);

    gm->isResultShown = false;  // as on the next level
    gm->ShowResult(true);
    ASSERT_TRUE(At("ResultUI/SuccessPanel")->activeSelf());
    const int reward = gm->resultUI->reward;
    EXPECT_EQ(gm->resultUI->rewardText->text, std::to_string(reward));
    const int before = game::G::dc.GetMoney();
    Tap("ResultUI/SuccessPanel/NextButton");
    world.Simulate(0.8);  // the coins land before the delayed level change
    EXPECT_EQ(game::G::dc.GetMoney() - before, reward);
    // The level change is still waiting at this point, so the money counted above was paid out
    // before it and not by it.
    EXPECT_TRUE(gm->resultUI->IsCallPending("Next_"));
}

// Objects that are switched off are passed over by the check, hence everything is switched on
// first. The shapes run from long phones to a nearly square tablet: 2400/1080 is 2.22, 1334/750
// and 1280/720 are 1.78, and 2048/1536 is 1.33. More than 40 graphics must be checked at each, so
// an almost empty walk cannot pass.
TEST_F(PlayCanvasTest, EveryPanelStaysOnScreenAtPhoneAndTabletShapes) {
    // Everything that can show at some time, shown at once.
    for (const char* path : {"Progress", "Progress/Part1", "Progress/Part5", "ChooseTower", "Guide", "AttackRage",
                             "NextButton", "ResultUI/FailMask", "ResultUI/SuccessPanel", "Settings", "Debug", "Toast"})
        At(path)->SetActive(true);
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{750, 1334}, Size{1080, 2400}, Size{720, 1280}, Size{1536, 2048}})
        EXPECT_GT(hudtest::ExpectOnScreen(world, canvas, size.w, size.h), 40);
}

namespace {

// Takes the smallest and largest of all four corners, because a turned graphic such as an arrow no
// longer has its extremes at corners 0 and 2. A 20 x 10 graphic turned by 90 degrees gives a 10 x
// 20 box. At slanted angles the box is larger than the drawing, so the overlap checks lean to the
// strict side. The object must have a RectTransform.
engine::UiRect ScreenRect(const SceneObject& o) {
    engine::Vec3 c[4];
    o.GetComponent<engine::RectTransform>()->GetWorldCorners(c);
    const float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y});
    const float x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    return {x0, y0, x1 - x0, y1 - y0};
}

// The comparisons are strict, so boxes that merely touch do not overlap: with one from x 0 to 10
// and the other from 10 to 20, 10 < 10 is false.
bool Overlap(const engine::UiRect& a, const engine::UiRect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

/// Every shown graphic of a marker, its arrow and label too.
void DrawnRects(const SceneObject& o, std::vector<engine::UiRect>& out) {
    // A switched-off object hides its whole branch, so the descent ends here. Objects without a
    // graphic are still passed through to reach their children. Results are added to `out`, which
    // is not emptied first.
    if (!o.activeSelf()) return;
    if (o.GetComponent<engine::Graphic>()) out.push_back(ScreenRect(o));
    for (engine::Transform* c : o.transform().children()) DrawnRects(c->gameObject(), out);
}

std::string Describe(const engine::UiRect& r) {
    return "(" + std::to_string(int(r.xMin())) + ", " + std::to_string(int(r.yMin())) + ") to (" +
           std::to_string(int(r.xMax())) + ", " + std::to_string(int(r.yMax())) + ")";
}

}  // namespace

// At each screen size the pieces are first held against one another, then both pointers are placed
// for many targets and held against the pieces. `rects` runs parallel to `pieces` by index.
// SkillTitle must stay the last entry of the last piece, because it is dropped by position before
// the pointers are tested.
TEST_F(PlayCanvasTest, CountersAndBarsNeverOverlapAndPointersAndTheShipTipStayOffThem) {
    // The pieces that hang from the top edge, each with what belongs to it; the skill's title is part
    // of the rage bar.
    const std::vector<std::vector<std::string>> pieces = {
        {"Top/Money"}, {"Top/LevelText"}, {"Top/SettingsButton"}, {"Top/ShopButton"},
        {"Progress", "Progress/Skull", "Progress/Part1", "Progress/Part5"}, {"Wood"}, {"Stone"},
        {"AttackRage", "AttackRage/RageTarget", "AttackRage/Label", "AttackRage/SkillTitle"}};
    for (const auto& piece : pieces)
        for (const std::string& path : piece) {
            ASSERT_NE(At(path), nullptr) << path;
            // The boxes are read whether or not an object is shown, but the layout should be the
            // one with everything on screen at once. The check above also lets the later At()
            // calls go without one.
            At(path)->SetActive(true);
        }
    SceneObject* camObj = world.Create("Main Camera");
    camObj->SetTag("MainCamera");
    engine::Camera* cam = camObj->AddComponent<engine::Camera>();
    game::ScreenEdgeTips* tip = gm->playUI->shipTip.Get();
    ASSERT_NE(tip, nullptr);
    SceneObject* hero = world.Create("Hero");
    hero->transform().SetPosition(engine::Vec3(0, -1, 10));
    SceneObject* ship = world.Create("Ship");
    tip->fromHero = hero;
    tip->toHero = ship;
    tip->gameObject().SetActive(true);

    struct Size {
        int w, h;
    };
    const int w0 = engine::Screen::width, h0 = engine::Screen::height;
    for (const Size size : {Size{750, 1334}, Size{1080, 2400}, Size{720, 1280}, Size{1536, 2048}}) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        engine::Screen::width = size.w;
        engine::Screen::height = size.h;
        // The boxes may be read only after a frame at the new size; before it the layout still
        // belongs to the old one.
        world.Frame();
        std::vector<std::vector<engine::UiRect>> rects;
        for (const auto& piece : pieces) {
            rects.emplace_back();
            for (const std::string& path : piece) rects.back().push_back(ScreenRect(*At(path)));
        }
        // Starting j after i compares each pair once, 28 pairs for the 8 pieces, and never a piece
        // with itself: parts of the same piece may overlap.
        for (size_t i = 0; i < pieces.size(); ++i)
            for (size_t j = i + 1; j < pieces.size(); ++j)
                for (const engine::UiRect& a : rects[i])
                    for (const engine::UiRect& b : rects[j])
                        EXPECT_FALSE(Overlap(a, b)) << pieces[i][0] << " " << Describe(a) << " overlaps " << pieces[j][0]
                                                    << " " << Describe(b);
        // The skill's title only flashes up; pointers need not keep off it.
        rects.back().pop_back();

        // A spawner's ring for spawners all round the screen and on it, and the ship's tip for the same spots.
        SceneObject* spawner = world.Create("Spawner");
        auto* indicator = spawner->AddComponent<game::MonsterIndicator>();
        world.Frame();
        indicator->InitIndicator();
        SceneObject* ring = indicator->enemyPos.Get();
        ASSERT_NE(ring, nullptr);
        tip->mainCamera = cam;
        tip->OnStart();
        int placed = 0;
        std::vector<engine::Vec3> spots;
        // 72 targets on a circle of radius 60, one each 5 degrees (0.0174533 turns degrees into
        // radians), then a grid of 9 by 11 close in, 171 in all. They share the hero's depth of
        // 10.
        for (int deg = 0; deg < 360; deg += 5)
            spots.emplace_back(60 * std::cos(deg * 0.0174533f), 60 * std::sin(deg * 0.0174533f), 10);
        for (float x = -6; x <= 6; x += 1.5f)
            for (float y = -9; y <= 6; y += 1.5f) spots.emplace_back(x, y, 10);
        for (const engine::Vec3& spot : spots) {
            // Both markers are placed by direct calls, with no frame in between, so the targets
            // must be moved before Show() and UpdateImp() are called.
            spawner->transform().SetPosition(spot);
            indicator->Show();
            ship->transform().SetPosition(spot);
            tip->UpdateImp();
            for (SceneObject* marker : {ring, static_cast<SceneObject*>(&tip->gameObject())}) {
                std::vector<engine::UiRect> drawn;
                DrawnRects(*marker, drawn);
                // A marker that drew nothing would overlap nothing and pass unnoticed, so each
                // must draw something for every target.
                ASSERT_FALSE(drawn.empty()) << marker->name() << " draws nothing";
                ++placed;
                for (const engine::UiRect& m : drawn)
                    for (size_t i = 0; i < pieces.size(); ++i)
                        for (const engine::UiRect& b : rects[i])
                            EXPECT_FALSE(Overlap(m, b)) << marker->name() << " " << Describe(m) << " for a target at ("
                                                        << spot.x << ", " << spot.y << ") covers " << pieces[i][0];
            }
        }
        // With two markers for each of the 171 targets this comes to 342; the bound only makes
        // sure that the loops really ran.
        EXPECT_GT(placed, 100);
        indicator->Hide();
        engine::Destroy(spawner);
    }
    // The screen size is shared by everything in the process, so it is put back, and a last frame
    // lays the canvas out for it again.
    engine::Screen::width = w0;
    engine::Screen::height = h0;
    world.Frame();
}

}  // namespace

// Whoever places a marker asks for these boxes, and they must match the layout at the moment of
// asking. The test changes the first counter in three ways and asks again after each without a
// frame.
TEST_F(PlayCanvasTest, ACounterThatMovesOrChangesShapeIsKeptClearOfWhereItIsNow) {
    game::PlayUI* hud = gm->playUI.Get();
    ASSERT_NE(hud, nullptr);
    ASSERT_FALSE(hud->keepClear.empty());
    engine::RectTransform* counter = hud->keepClear.front().Get();
    ASSERT_NE(counter, nullptr);
    const std::vector<engine::UiRect> before = hud->KeepClearRects();
    ASSERT_FALSE(before.empty());
    const engine::UiRect first = before.front();

    // No frame runs in between: what an earlier marker asked for must not be handed out again.
    const engine::Vec2 at = counter->anchoredPosition();
    // Only the direction and a minimum are checked, as 40 layout units need not be 40 screen
    // units. x must not change, since the move is straight down.
    counter->SetAnchoredPosition(at + engine::Vec2(0, -40));
    const engine::UiRect moved = hud->KeepClearRects().front();
    EXPECT_LT(moved.y, first.y - 1);
    EXPECT_NEAR(moved.x, first.x, 1e-3f);

    counter->sizeDelta += engine::Vec2(30, 0);
    const engine::UiRect grown = hud->KeepClearRects().front();
    EXPECT_GT(grown.width, moved.width + 1);

    // Nor when what it hangs from changes shape: the same counter, by another way.
    engine::RectTransform* holder = counter->parentRect();
    ASSERT_NE(holder, nullptr);
    // The counter's own values stay untouched here; its box moves only because its parent changed.
    // An answer that watched nothing but the counter itself would be out of date.
    holder->pivot += engine::Vec2(0.25f, 0.25f);
    holder->sizeDelta += engine::Vec2(80, 80);
    const engine::UiRect shifted = hud->KeepClearRects().front();
    EXPECT_GT(std::fabs(shifted.x - grown.x) + std::fabs(shifted.y - grown.y), 1.0f);

    // The form that fills the caller's list must agree with the one that returns it. Nothing
    // changes between the two calls, so x is compared exactly.
    std::vector<engine::UiRect> copy;
    hud->KeepClearRects(copy);
    ASSERT_EQ(copy.size(), before.size());
    EXPECT_EQ(copy.front().x, shifted.x);
}
