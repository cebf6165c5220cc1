#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Records the calls a bound button makes.
class ClickRecorder final : public Component {
    ENGINE_COMPONENT(ClickRecorder, Component)
public:
    // Holds the argument of each call in call order, so a test can tell a missing click, a doubled
    // click and a wrong argument apart.
    std::vector<int> chosen;
    int plainCalls = 0;
    void Choose(int which) { chosen.push_back(which); }
    void Plain() { ++plainCalls; }
};
// The names given here are what the scenes refer to: "ClickRecorder.Choose" in an onClick is the
// type name, a dot and the first argument of b.Method. Renaming one side alone breaks the binding.
ENGINE_REGISTER_COMPONENT(ClickRecorder) {
    b.Method("Choose", &ClickRecorder::Choose);
    b.Method("Plain", &ClickRecorder::Plain);
}

// Sets the global screen size for one scope and puts the old one back on exit, even when a failed
// ASSERT returns early. Without that, later tests that assume 750 x 1334 would see the wrong size.
struct ScreenSize {
    ScreenSize(int w, int h) : w0(Screen::width), h0(Screen::height) {
        Screen::width = w;
        Screen::height = h;
    }
    ~ScreenSize() {
        Screen::width = w0;
        Screen::height = h0;
    }
    int w0, h0;
};

// GoogleTest builds a new fixture for each test, so the world starts fresh, while Input is static
// and would carry touches over from the test before unless SetUp reset it.
class UiCanvasTest : public ::testing::Test {
protected:
    void SetUp() override { Input::Reset(); }
    UiSystem& ui() { return world.loop().GetSystem<UiSystem>(); }
    // Takes just the array of objects and wraps it in the outer JSON object. It returns void
    // because ASSERT_TRUE contains a bare return.
    void Load(const std::string& objects) {
        Result<void> r = world.LoadJson("{\"objects\": " + objects + "}");
        ASSERT_TRUE(r.ok()) << r.Message();
    }
    // The named object must exist in the loaded scene, since the result of Find is dereferenced
    // straight away.
    RectTransform* Rt(const char* name) { return world.loop().Find(name)->GetComponent<RectTransform>(); }
    // Gives the world position of the object's pivot, which on a screen canvas is in pixels from
    // the bottom-left. For the coin, with pivot (0, 1), that is its top-left corner.
    Vec2 Screen2(const char* name) { return Vec2(world.loop().Find(name)->transform().position()); }
    test::TestWorld world;
};

// A HUD at the reference size: a coin icon pinned 40 units in from the top-left corner, a bar stretched
// across the top with 20-unit margins, and a button at the centre.
const char* kHud = R"([
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "coin", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
       "anchoredPosition": [40, -40], "sizeDelta": [60, 60]},
      {"type": "Image", "sprite": "coin"}]},
    {"name": "bar", "components": [
      {"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1],
       "anchoredPosition": [0, -120], "sizeDelta": [-40, 30]},
      {"type": "Image", "sprite": "rounded", "imageType": 3, "fillMethod": 0, "fillAmount": 0.5}]},
    {"name": "start", "components": [
      {"type": "RectTransform", "sizeDelta": [200, 80]},
      {"type": "Image", "sprite": "rounded", "color": "#3080ffff"},
      {"type": "Button", "onClick": "ClickRecorder.Choose", "arg": 2}], "children": [
        {"name": "label", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
          {"type": "Text", "text": "Start", "fontSize": 40}]}]}
  ]},
  {"name": "Game", "components": [{"type": "ClickRecorder"}]}
])";

// The third case tells width from height: 1500 x 1334 is twice the reference width but just the
// reference height, and the scale must still be 2. The canvas is then 750 x 667 units.
TEST_F(UiCanvasTest, ScreenCanvasScalesWithTheScreenWidth) {
    struct Case {
        int width, height;
        float scale;
    };
    for (const Case& c : {Case{750, 1334, 1.0f}, Case{1500, 2668, 2.0f}, Case{1500, 1334, 2.0f}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        // Declared before the world, so it is destroyed after it and the world never sees the size
        // change back. The size must be set before the frame that lays the canvas out.
        ScreenSize screen(c.width, c.height);
        test::TestWorld w;
        Result<void> r = w.LoadJson(std::string("{\"objects\": ") + kHud + "}");
        ASSERT_TRUE(r.ok()) << r.Message();
        w.Frame();
        float s = c.scale, H = static_cast<float>(c.height), W = static_cast<float>(c.width);
        Canvas* canvas = w.loop().Find("Canvas")->GetComponent<Canvas>();
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), s);
        RectTransform* root = w.loop().Find("Canvas")->GetComponent<RectTransform>();
        // The root's size is in canvas units, not pixels: a 1500-pixel screen at scale 2 is 750
        // units wide.
        EXPECT_FLOAT_EQ(root->size().x, W / s);
        EXPECT_FLOAT_EQ(root->size().y, H / s);

        // The coin's top-left corner is 40 units in from the screen's top-left: 40 * s pixels.
        Vec3 corners[4];
        // Corners run from the bottom-left clockwise: 0 bottom-left, 1 top-left, 2 top-right, 3
        // bottom-right.
        w.loop().Find("coin")->GetComponent<RectTransform>()->GetWorldCorners(corners);
        EXPECT_NEAR(corners[1].x, 40 * s, 1e-3);
        EXPECT_NEAR(corners[1].y, H - 40 * s, 1e-3);
        // The 60-unit size starts at the 40-unit inset, so the far corner lies 100 units in from
        // both edges.
        EXPECT_NEAR(corners[3].x, 100 * s, 1e-3);
        EXPECT_NEAR(corners[3].y, H - 100 * s, 1e-3);

        // The stretched bar spans the width less its margins.
        w.loop().Find("bar")->GetComponent<RectTransform>()->GetWorldCorners(corners);
        // With anchors at both sides, sizeDelta is added to the anchored width: 750 - 40 = 710
        // units, centred, which leaves 20 on each side. The top edge hangs 120 units down and the
        // 30-unit height puts the bottom at 150.
        EXPECT_NEAR(corners[0].x, 20 * s, 1e-3);
        EXPECT_NEAR(corners[2].x, W - 20 * s, 1e-3);
        EXPECT_NEAR(corners[2].y, H - 120 * s, 1e-3);
        EXPECT_NEAR(corners[0].y, H - 150 * s, 1e-3);

        // The button sits at the screen centre whatever the size.
        Vec2 centre = Vec2(w.loop().Find("start")->transform().position());
        EXPECT_NEAR(centre.x, W / 2, 1e-3);
        EXPECT_NEAR(centre.y, H / 2, 1e-3);
    }
}

// A screen canvas must cancel its parent's position, scale and rotation. The coin has to land on
// the same pixels as under no parent, while the parent link itself stays in place.
TEST_F(UiCanvasTest, ScreenCanvasCoversTheScreenUnderAMovedAndScaledParent) {
    SceneObject* holder = world.Create("holder");
    holder->transform().SetPosition({5, 6, 7});
    holder->transform().SetLocalScale({3, 3, 3});
    holder->transform().SetLocalEulerAngles({0, 0, 30});
    Load(kHud);
    // The holder is given its odd transform before the canvas joins it, and the frame that follows
    // has to bring the canvas back over the screen.
    world.loop().Find("Canvas")->transform().SetParent(&holder->transform(), false);
    world.Frame();
    EXPECT_EQ(world.loop().Find("Canvas")->transform().parent(), &holder->transform());
    Vec3 corners[4];
    Rt("coin")->GetWorldCorners(corners);
    EXPECT_NEAR(corners[1].x, 40, 1e-3);
    EXPECT_NEAR(corners[1].y, 1334 - 40, 1e-3);
}

TEST_F(UiCanvasTest, ACanvasIsLaidOutOnItsOwnExactlyWhileNoCanvasIsAboveIt) {
    // A root screen canvas is held at the screen centre; one inside another canvas is not.
    SceneObject* holder = world.Create("holder");
    holder->transform().SetPosition({5, 6, 7});
    SceneObject* inner = world.Create("inner", &holder->transform());
    inner->AddComponent<Canvas>();
    const Vec3 centre(375, 667, 0);
    world.Frame();
    EXPECT_EQ(inner->transform().position(), centre);

    // Each step changes one thing only (the canvases bring their rectangles along).
    holder->AddComponent<RectTransform>();
    auto* outer = holder->AddComponent<Canvas>();
    outer->renderMode = RenderMode::WorldSpace;
    inner->transform().SetPosition({1, 2, 3});
    world.Frame();
    EXPECT_NE(inner->transform().position(), centre);

    holder->DestroyComponent(outer);
    world.Frame();
    EXPECT_EQ(inner->transform().position(), centre);

    SceneObject* frame = world.Create("frame");
    frame->AddComponent<RectTransform>();
    frame->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
    world.Frame();
    holder->transform().SetParent(&frame->transform(), true);
    inner->transform().SetPosition({1, 2, 3});
    world.Frame();
    EXPECT_NE(inner->transform().position(), centre);
}

// The last argument moves the match from width (0) to height (1), and values between blend the
// logarithms of the two ratios.
TEST_F(UiCanvasTest, CanvasMatchingHeightOrBothBlendsLogarithmically) {
    EXPECT_FLOAT_EQ(Canvas::ScaleFor({1500, 1334}, {750, 1334}, 0), 2.0f);
    EXPECT_FLOAT_EQ(Canvas::ScaleFor({1500, 1334}, {750, 1334}, 1), 1.0f);
    // The ratios are 2 and 0.5, whose base-2 logarithms 1 and -1 average to 0, giving a scale of
    // 1. A plain average would give 1.25.
    EXPECT_FLOAT_EQ(Canvas::ScaleFor({1500, 667}, {750, 1334}, 0.5f), 1.0f);
    // The ratios are 2 and 1, so the blended logarithm is 0.5 and the scale is the square root of
    // 2, about 1.414, where a plain average would give 1.5.
    EXPECT_NEAR(Canvas::ScaleFor({1500, 1334}, {750, 1334}, 0.5f), std::sqrt(2.0f), 1e-5);
}

// The anchored position and the Transform are two views of one place. A write to either must show
// in the other at once, and a layout pass must not undo it.
TEST_F(UiCanvasTest, AnchoredPositionAndTransformMovesStayInStep) {
    Load(kHud);
    world.Frame();
    RectTransform* coin = Rt("coin");
    EXPECT_EQ(coin->anchoredPosition(), Vec2(40, -40));
    // A move of the Transform (as a tween or SetPosition does) is a new anchored position.
    coin->transform().SetPosition({200, 1000, 0});
    // The coin's anchor is the top-left corner of the screen, (0, 1334), so a pivot at y 1000
    // reads as 1000 - 1334 = -334.
    EXPECT_EQ(coin->anchoredPosition(), Vec2(200, 1000 - 1334));
    // Layout runs again here and must keep the new place rather than put back the one from the
    // scene.
    world.Frame();
    EXPECT_EQ(Screen2("coin"), Vec2(200, 1000));
    // Setting it moves the Transform at once.
    coin->SetAnchoredPosition({10, -10});
    // Read without a frame in between: 1334 - 10 = 1324.
    EXPECT_EQ(Screen2("coin"), Vec2(10, 1324));
    // A resize of the screen keeps anchored positions: the coin stays pinned to the top-left.
    ScreenSize bigger(750, 1500);
    // The anchor moves up with the top edge in this frame, so the same offset now gives 1500 - 10
    // = 1490.
    world.Frame();
    EXPECT_EQ(Screen2("coin"), Vec2(10, 1490));
    EXPECT_EQ(coin->anchoredPosition(), Vec2(10, -10));
}

TEST_F(UiCanvasTest, NestedRectsFollowTheSizeOfTheRectTheyHangIn) {
    // A panel stretched with margins and pinned by its bottom-left, holding a badge at its top-right
    // corner, which holds a dot at its own top-right: each place depends on the size just above it.
    Load(R"([
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "panel", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.5], "pivot": [0, 0],
           "anchoredPosition": [30, 10], "sizeDelta": [-100, -200]}], "children": [
          {"name": "badge", "components": [
            {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
             "anchoredPosition": [-5, -5], "sizeDelta": [80, 40]}], "children": [
            {"name": "dot", "components": [
              {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
               "sizeDelta": [10, 10]}]}]}]}]}
    ])");
    world.Frame();
    // panel: 650 x 467 from (30, 10); badge: 80 x 40 with its top-right at (675, 472).
    EXPECT_EQ(Screen2("panel"), Vec2(30, 10));
    EXPECT_EQ(Screen2("badge"), Vec2(675, 472));
    // dot: 50 wide (half the badge's width plus 10), centred on the right half of the badge's top edge.
    EXPECT_EQ(Rt("dot")->size(), Vec2(50, 10));
    EXPECT_EQ(Screen2("dot"), Vec2(655, 472));
    // A wider panel moves the badge, and the dot with it, at the next layout.
    Rt("panel")->sizeDelta = {-40, -200};
    Rt("badge")->sizeDelta = {120, 40};
    world.Frame();
    EXPECT_EQ(Screen2("badge"), Vec2(735, 472));
    EXPECT_EQ(Screen2("dot"), Vec2(705, 472));
}

TEST_F(UiCanvasTest, LayoutFollowsTheTreeAsElementsMoveAppearAndGetRects) {
    // A badge pinned to the top-right of whatever rect it hangs in, moved between a wide and a narrow
    // panel; a hidden panel shown later; a plain object that gets its rect after the first layout.
    Load(R"([
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "wide", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [400, 100]}]},
        {"name": "narrow", "components": [
          {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "sizeDelta": [100, 100]}],
         "children": [
          {"name": "badge", "components": [
            {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [10, 10]}]}]},
        {"name": "hidden", "active": false, "components": [
          {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [50, 50]}]},
        {"name": "plain"}]}
    ])");
    world.Frame();
    EXPECT_EQ(Screen2("badge"), Vec2(100, 100));
    world.loop().Find("badge")->transform().SetParent(&world.loop().Find("wide")->transform(), false);
    world.Frame();
    EXPECT_EQ(Screen2("badge"), Vec2(400, 100));
    world.loop().Find("Canvas")->transform().Find("hidden")->gameObject().SetActive(true);
    world.Frame();
    EXPECT_EQ(Screen2("hidden"), Vec2(750, 1334));
    auto* plain = world.loop().Find("plain")->AddComponent<RectTransform>();
    plain->anchorMin = plain->anchorMax = plain->pivot = {0, 0};
    world.Frame();
    EXPECT_EQ(Screen2("plain"), Vec2(0, 0));
}

TEST_F(UiCanvasTest, ScreenPointToLocalPointFollowsRotationAndScale) {
    Load(kHud);
    world.Frame();
    RectTransform* start = Rt("start");
    Vec2 local;
    // The button's pivot is at the screen centre, (375, 667), so an offset from there is the local
    // point while there is no rotation or scale. Screen canvases pass no camera.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*start, {375 + 50, 667 + 20}, nullptr, local));
    EXPECT_NEAR(local.x, 50, 1e-4);
    EXPECT_NEAR(local.y, 20, 1e-4);
    start->transform().SetLocalEulerAngles({0, 0, 90});
    start->transform().SetLocalScale({2, 2, 2});
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*start, {375, 667 + 50}, nullptr, local));
    EXPECT_NEAR(local.x, 25, 1e-4);  // rotated a quarter turn: screen up is local +x, at half size
    EXPECT_NEAR(local.y, 0, 1e-4);
    // After the quarter turn the button's 80-unit height lies across the screen. At scale 2 it
    // reaches 80 pixels to each side of the centre, so 70 is inside and 90 is outside. Ignoring
    // the rotation would give a reach of 200 and accept both.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*start, {375 + 70, 667}, nullptr));  // 2 x 40 tall
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*start, {375 + 90, 667}, nullptr));
}

TEST_F(UiCanvasTest, WorldCornersAreTheRectsCornersPlacedBitForBit) {
    // The HUD keeps counters clear of each other by these corners; a replay must place them alike.
    Load(kHud);
    world.Frame();
    RectTransform* start = Rt("start");
    Transform& t = start->transform();
    Random rng(5);
    for (int i = 0; i < 200; ++i) {
        t.SetLocalEulerAngles(rng.NextInsideUnitSphere() * 360.0f);
        t.SetLocalScale(Vec3(rng.RangeFloat(-2, 2), rng.RangeFloat(-2, 2), rng.RangeFloat(-2, 2)));
        start->sizeDelta = {rng.RangeFloat(-50, 300), rng.RangeFloat(-50, 300)};
        Vec3 corners[4];
        start->GetWorldCorners(corners);
        const UiRect r = start->rect();
        const Vec3 want[4] = {t.TransformPoint({r.xMin(), r.yMin(), 0}), t.TransformPoint({r.xMin(), r.yMax(), 0}),
                              t.TransformPoint({r.xMax(), r.yMax(), 0}), t.TransformPoint({r.xMax(), r.yMin(), 0})};
        EXPECT_EQ(std::memcmp(corners, want, sizeof want), 0) << "case " << i;
    }
}

TEST_F(UiCanvasTest, PointerOverControlSkipsFadedBlockedAndInactiveControls) {
    // Three places to probe: a button inside a group at the centre, a text 400 units below and a
    // fully transparent image 400 units above.
    Load(R"([
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "panel", "components": [{"type": "RectTransform", "sizeDelta": [300, 300]}, {"type": "CanvasGroup"}],
         "children": [
          {"name": "button", "components": [{"type": "RectTransform", "sizeDelta": [100, 100]}, {"type": "Image"}]}]},
        {"name": "label", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [200, 50]},
          {"type": "Text", "text": "not a control"}]},
        {"name": "hitArea", "components": [
          {"type": "RectTransform", "anchoredPosition": [0, 400], "sizeDelta": [200, 50]},
          {"type": "Image", "color": [1, 1, 1, 0]}]}
      ]}])");
    world.Frame();
    CanvasGroup* group = world.loop().Find("panel")->GetComponent<CanvasGroup>();
    SceneObject* button = world.loop().Find("button");
    const Vec2 centre{375, 667};
    struct Case {
        const char* what;
        float alpha;
        bool blocks;
        bool active;
        bool raycastTarget;
        bool over;
    };
    // Each row after the first changes one setting from the plain case, so a failure points at
    // that setting. The 0.01 row shows that a group stops catching the pointer at zero alpha, not
    // when it merely gets hard to see.
    const Case cases[] = {
        {"plain", 1, true, true, true, true},
        {"group faded out", 0, true, true, true, false},
        {"group nearly faded", 0.01f, true, true, true, true},
        {"group lets rays through", 1, false, true, true, false},
        {"control inactive", 1, true, false, true, false},
        {"not a raycast target", 1, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All four settings are written for each row, so nothing carries over from the row before.
        group->alpha = c.alpha;
        group->blocksRaycasts = c.blocks;
        button->SetActive(c.active);
        button->GetComponent<Image>()->raycastTarget = c.raycastTarget;
        world.Frame();
        EXPECT_EQ(EventSystem::IsPointerOverControl(centre), c.over);
    }
    // This point is past the button's half width of 50 but still within the 300-unit panel. The
    // panel has no image, so it catches nothing itself.
    EXPECT_FALSE(EventSystem::IsPointerOverControl(Vec2{375 + 60, 667}));  // beside it
    EXPECT_FALSE(EventSystem::IsPointerOverControl(Vec2{375, 667 - 400}));  // texts catch nothing by default
    EXPECT_TRUE(EventSystem::IsPointerOverControl(Vec2{375, 667 + 400}));   // an invisible image still does

    // The pointer forms: a finger by id, and the first touch or the mouse.
    button->SetActive(true);
    button->GetComponent<Image>()->raycastTarget = true;
    Input::InjectTouch(4, TouchPhase::Began, centre);
    world.Frame();
    EXPECT_TRUE(EventSystem::IsPointerOverControl(4));
    // Finger 5 was never put down, so asking about it must answer false even though another finger
    // is on the button.
    EXPECT_FALSE(EventSystem::IsPointerOverControl(5));
    EXPECT_TRUE(EventSystem::IsPointerOverControl());
    Input::InjectTouch(4, TouchPhase::Ended, centre);
    // The mouse is parked over an empty corner and two frames pass, so the ended touch is out of
    // the way when the form without an argument is asked again.
    Input::InjectMouseMove({10, 10});
    world.Frames(2);
    EXPECT_FALSE(EventSystem::IsPointerOverControl());
}

TEST_F(UiCanvasTest, APressGoesToTheCanvasDrawnOnTop) {
    // Three full-screen buttons on three canvases; the file order is not the drawing order.
    auto canvas = [](const char* name, int order, int arg) {
        // Each button covers the whole reference screen and differs from the others in its
        // argument alone, so the recorded number tells which canvas took the press.
        return std::string(R"({"name": ")") + name + R"(", "components": [{"type": "Canvas", "sortingOrder": )" +
               std::to_string(order) + R"(}, {"type": "RectTransform"}], "children": [
          {"name": "b", "components": [{"type": "RectTransform", "sizeDelta": [750, 1334]}, {"type": "Image"},
            {"type": "Button", "onClick": "ClickRecorder.Choose", "arg": )" +
               std::to_string(arg) + "}]}]}";
    };
    // The orders belong to canvases A, B and C in file order, and chosen is the argument of the
    // expected one, counted from 1.
    struct Case {
        const char* what;
        int orders[3];
        int chosen;
    };
    const Case cases[] = {
        {"highest last", {0, 1, 2}, 3},
        {"highest first", {2, 1, 0}, 1},
        {"highest in the middle", {-1, 5, 3}, 2},
        {"equal orders: the later canvas is drawn over the earlier", {4, 4, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world for each case keeps the recorder empty at the start and the canvases of earlier
        // cases out of the hit test.
        test::TestWorld w;
        Result<void> r = w.LoadJson("{\"objects\": [" + canvas("A", c.orders[0], 1) + ", " + canvas("B", c.orders[1], 2) +
                                  ", " + canvas("C", c.orders[2], 3) +
                                  R"(, {"name": "Game", "components": [{"type": "ClickRecorder"}]}]})");
        ASSERT_TRUE(r.ok()) << r.Message();
        // Runs a layout before the touch, so the buttons have their places when the press arrives.
        w.Frame();
        Input::InjectTouch(1, TouchPhase::Began, {375, 667});
        w.Frame();
        Input::InjectTouch(1, TouchPhase::Ended, {375, 667});
        w.Frame();
        // Comparing the whole list also proves that the covered buttons received nothing.
        EXPECT_EQ(w.loop().Find("Game")->GetComponent<ClickRecorder>()->chosen, std::vector<int>{c.chosen});
    }
}

TEST_F(UiCanvasTest, ButtonClickCallsTheBoundHandlerWithItsArgument) {
    Load(kHud);
    world.Frame();
    ClickRecorder* rec = world.loop().Find("Game")->GetComponent<ClickRecorder>();
    Button* start = world.loop().Find("start")->GetComponent<Button>();
    // The button is 200 wide, so its right edge lies 100 from the centre: 90 is on it and 110 is
    // off it.
    const Vec2 on{375 + 90, 667}, off{375 + 110, 667};

    // A tap on the label inside the button reaches the button.
    Input::InjectTouch(1, TouchPhase::Began, on);
    world.Frame();
    // The press state begins with the touch, but the handler waits for the release on the same
    // button.
    EXPECT_TRUE(start->pressed());
    Input::InjectTouch(1, TouchPhase::Ended, on);
    world.Frame();
    EXPECT_EQ(rec->chosen, std::vector<int>{2});
    EXPECT_FALSE(start->pressed());

    // Released elsewhere, pressed elsewhere, or cancelled: no click.
    Input::InjectTouch(2, TouchPhase::Began, on);
    world.Frame();
    Input::InjectTouch(2, TouchPhase::Ended, off);
    world.Frame();
    Input::InjectTouch(3, TouchPhase::Began, off);
    world.Frame();
    Input::InjectTouch(3, TouchPhase::Moved, on);
    world.Frame();
    Input::InjectTouch(3, TouchPhase::Ended, on);
    world.Frame();
    Input::InjectTouch(4, TouchPhase::Began, on);
    world.Frame();
    Input::InjectTouch(4, TouchPhase::Canceled, on);
    world.Frame();
    // The one entry is still the first tap, so none of the three sequences added a click.
    EXPECT_EQ(rec->chosen.size(), 1u);

    // The mouse clicks too; a button that is not interactable does not.
    Input::InjectMouseButton(0, true, on);
    Input::InjectMouseButton(0, false, on);
    world.Frames(2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rec->chosen, (std::vector<int>{2, 2}));
    start->interactable = false;
    Input::InjectMouseButton(0, true, on);
    Input::InjectMouseButton(0, false, on);
    world.Frames(2);
    EXPECT_EQ(rec->chosen.size(), 2u);

    // Methods without an argument are bound the same way; an unknown handler is logged, not fatal.
    start->interactable = true;
    // The handler is looked up from the string at the time of the click, so a new name takes
    // effect on the next one. The button's argument is still 2 and is simply not passed on.
    start->onClick = "ClickRecorder.Plain";
    start->Click();
    EXPECT_EQ(rec->plainCalls, 1);
    // The warning counter is shared, so the test compares against its value just before the click
    // instead of expecting a fixed total.
    int warnings = Log::WarningCount();
    start->onClick = "NoSuchType.Method";
    start->Click();
    EXPECT_EQ(Log::WarningCount(), warnings + 1);

    // The host's scripted press finds buttons by handler and argument.
    start->onClick = "ClickRecorder.Choose";
    EXPECT_EQ(ui().FindButton("ClickRecorder.Choose", true, 2), start);
    EXPECT_EQ(ui().FindButton("ClickRecorder.Choose", true, 3), nullptr);
}

// The scene's own recorder comes first but is switched off, so the click has to pass it by and
// reach the one added later.
TEST_F(UiCanvasTest, HandlerGoesToTheFirstActiveComponentOfItsType) {
    Load(kHud);
    SceneObject* second = world.Create("Game2");
    ClickRecorder* rec2 = second->AddComponent<ClickRecorder>();
    ClickRecorder* rec1 = world.loop().Find("Game")->GetComponent<ClickRecorder>();
    world.loop().Find("Game")->SetActive(false);
    world.loop().Find("start")->GetComponent<Button>()->Click();
    EXPECT_TRUE(rec1->chosen.empty());
    EXPECT_EQ(rec2->chosen, std::vector<int>{2});
}

// Sprites and glyphs share one atlas texture, which is what lets the whole HUD go out in a single
// command. An element with a texture of its own would split the batch.
TEST_F(UiCanvasTest, WholeHudBatchesIntoOneDrawCommand) {
    Load(kHud);
    world.Frame();
    UiSystem& sys = ui();
    sys.Build();
    const UiDrawList& list = sys.drawList();
    ASSERT_EQ(list.commands.size(), 1u);
    // Compares addresses: the command must point at the atlas image itself, not at a copy.
    EXPECT_EQ(list.commands[0].texture, &sys.atlas().image());
    EXPECT_EQ(list.commands[0].indexCount, list.indices.size());
    // An index past the end of the vertices would make the draw read outside the buffer.
    for (uint32_t i : list.indices) ASSERT_LT(i, list.vertices.size());

    // The half-filled bar covers the left half of its 710 x 30 pixel rect.
    float minX = 1e9f, maxX = -1e9f;
    // Vertices follow the order of the hierarchy, so the coin's four come first and the bar's
    // start at index 4.
    size_t coinVerts = 4;   // a simple quad
    size_t barFirst = coinVerts;
    for (size_t i = barFirst; i < list.vertices.size(); ++i) {
        const UiVertex& v = list.vertices[i];
        // The bar lies between y 1184 and 1214. The first vertex outside that band belongs to the
        // button further down the screen, so the bar's run ends there.
        if (v.y < 1334 - 150 - 0.01f || v.y > 1334 - 120 + 0.01f) break;
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_FLOAT_EQ(minX, 20);
    // The bar starts at its 20-unit margin and half of 710 is 355, so the fill ends at 375.
    EXPECT_FLOAT_EQ(maxX, 20 + 355);

    // Fading the canvas fades every vertex.
    world.loop().Find("Canvas")->AddComponent<CanvasGroup>()->alpha = 0.5f;
    sys.Build();
    for (const UiVertex& v : sys.drawList().vertices) EXPECT_LE(v.rgba >> 24, 128u);
}

TEST_F(UiCanvasTest, ATextThatShrinksToFitStaysInsideItsRect) {
    Load(kHud);
    world.Frame();
    Text* label = world.loop().Find("label")->GetComponent<Text>();
    // Pure red marks the label's vertices in the shared list, as nothing else in this HUD has that
    // colour.
    label->color = Color::Red();
    const uint32_t red = PackRgba(1, 0, 0, 1);
    UiSystem& sys = ui();
    // Rebuilds the draw list with the given text and returns the width of the red vertices in
    // pixels, which equal canvas units at this screen size.
    auto width = [&](const std::string& text, bool shrink) {
        label->text = text;
        label->shrinkToFit = shrink;
        sys.Build();
        float mn = 1e9f, mx = -1e9f;
        for (const UiVertex& v : sys.drawList().vertices) {
            if (v.rgba != red) continue;
            mn = std::min(mn, v.x);
            mx = std::max(mx, v.x);
        }
        return mx - mn;
    };
    // The button is 200 wide: the largest level number overflows it unless shrunk, a short one is left alone.
    EXPECT_GT(width("Level 2147483647", false), 200);
    // The two bounds work together: at most 200 shows that the text fits, and more than 150 shows
    // that it was not shrunk much further than the rect demands.
    EXPECT_LE(width("Level 2147483647", true), 200);
    EXPECT_GT(width("Level 2147483647", true), 150) << "shrunk only as far as needed";
    EXPECT_FLOAT_EQ(width("Start", true), width("Start", false));
}

TEST_F(UiCanvasTest, TextIsLaidOutInsideItsRectByAlignment) {
    Load(kHud);
    world.Frame();
    Text* label = world.loop().Find("label")->GetComponent<Text>();
    label->color = Color::Red();
    const uint32_t red = PackRgba(1, 0, 0, 1), black = PackRgba(0, 0, 0, 1);
    UiSystem& sys = ui();
    // Counts vertices of exactly this packed colour in the list as last built, so a Build must
    // come after any change to the label.
    auto count = [&](uint32_t rgba) {
        size_t n = 0;
        for (const UiVertex& v : sys.drawList().vertices) n += v.rgba == rgba;
        return n;
    };
    // Sets the alignment, rebuilds and returns the smallest and largest corner over the red
    // vertices, that is, the box around the drawn glyphs.
    auto bounds = [&](TextAnchor a) {
        label->alignment = a;
        sys.Build();
        Vec2 mn{1e9f, 1e9f}, mx{-1e9f, -1e9f};
        for (const UiVertex& v : sys.drawList().vertices) {
            if (v.rgba != red) continue;
            mn = glm::min(mn, Vec2(v.x, v.y));
            mx = glm::max(mx, Vec2(v.x, v.y));
        }
        return std::make_pair(mn, mx);
    };
    // The label fills the 200 x 80 button at the screen centre.
    auto [cmn, cmx] = bounds(TextAnchor::MiddleCenter);
    EXPECT_EQ(count(red), 5u * 4);  // one quad per glyph of "Start"
    EXPECT_NEAR((cmn.x + cmx.x) / 2, 375, 3);
    EXPECT_NEAR((cmn.y + cmx.y) / 2, 667, 6);
    EXPECT_GT(cmx.x - cmn.x, 80);   // "Start" at 40 px is well over 80 px wide
    EXPECT_LT(cmx.x - cmn.x, 180);
    EXPECT_GT(cmx.y - cmn.y, 25);   // capitals stand about 0.73 em
    // The label's rect runs from 275 to 475 across and from 627 to 707 up. The glyph box may sit a
    // few pixels in from the edges, but must not stick out above or below.
    auto [lmn, lmx] = bounds(TextAnchor::UpperLeft);
    EXPECT_NEAR(lmn.x, 375 - 100, 4);
    EXPECT_NEAR(lmx.y, 667 + 40, 12);
    EXPECT_LE(lmx.y, 667 + 40);
    auto [rmn, rmx] = bounds(TextAnchor::LowerRight);
    EXPECT_NEAR(rmx.x, 375 + 100, 4);
    EXPECT_NEAR(rmn.y, 667 - 40, 12);
    EXPECT_GE(rmn.y, 667 - 40);
    // Alignment moves the text without changing its size.
    EXPECT_NEAR(rmx.x - rmn.x, cmx.x - cmn.x, 1);

    // Twice the screen: glyphs are rasterised at twice the size, not stretched.
    {
        // The scope puts the old screen size back before the outline checks. No frame runs here,
        // so Build alone must pick up the new scale.
        ScreenSize big(1500, 2668);
        auto [bmn, bmx] = bounds(TextAnchor::MiddleCenter);
        EXPECT_NEAR(bmx.x - bmn.x, 2 * (cmx.x - cmn.x), 4);
        // Finds the first vertex of the first glyph by its colour. The one after it belongs to the
        // same quad.
        const UiVertex& v0 = *std::find_if(sys.drawList().vertices.begin(), sys.drawList().vertices.end(),
                                           [&](const UiVertex& v) { return v.rgba == red; });
        const UiVertex& v1 = (&v0)[1];  // the quad's bottom-right: one texel per pixel
        // The difference in u times the atlas size is the quad's width in texels, and it must
        // match the width in pixels. A stretched glyph would cover two pixels with each texel.
        EXPECT_NEAR((v1.u - v0.u) * sys.atlas().size(), v1.x - v0.x, 0.01);
    }

    // An outline draws the glyphs eight more times, under the text.
    label->outlineWidth = 2;
    label->alignment = TextAnchor::MiddleCenter;
    sys.Build();
    EXPECT_EQ(count(red), 20u);
    EXPECT_EQ(count(black), 8u * 20);
    // Zero can stand for "not found yet" because the first vertex in the list belongs to the coin,
    // which is not red.
    size_t firstRed = 0, lastBlack = 0;
    for (size_t i = 0; i < sys.drawList().vertices.size(); ++i) {
        if (sys.drawList().vertices[i].rgba == black) lastBlack = i;
        if (sys.drawList().vertices[i].rgba == red && !firstRed) firstRed = i;
    }
    // All of the outline must come before any of the text, otherwise a later black copy would
    // cover part of a red glyph.
    EXPECT_LT(lastBlack, firstRed);
}

TEST_F(UiCanvasTest, WorldCanvasesAreProjectedThroughTheMainCameraUnderTheHud) {
    // The camera sits at z -10 and sees the bar at z 0, while the second world canvas at z -20 is
    // behind it. A scale of 0.01 turns the bar's 100 x 20 units into 1 x 0.2 world units.
    Load(R"([
      {"name": "Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]}, "components": [{"type": "Camera"}]},
      {"name": "bar", "transform": {"position": [1, 0.5, 0], "scale": 0.01}, "components": [
        {"type": "Canvas", "renderMode": 1}, {"type": "RectTransform", "sizeDelta": [100, 20]}], "children": [
          {"name": "fill", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image", "color": "#ff0000ff", "imageType": 3, "fillAmount": 0.5}]}]},
      {"name": "behind", "transform": {"position": [0, 0, -20]}, "components": [
        {"type": "Canvas", "renderMode": 1}, {"type": "RectTransform"}], "children": [
          {"name": "hidden", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      {"name": "Hud", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
        {"name": "icon", "components": [{"type": "RectTransform", "sizeDelta": [10, 10]}, {"type": "Image"}]}]}
    ])");
    world.Frame();
    Camera* camera = Camera::main();
    ASSERT_NE(camera, nullptr);
    UiSystem& sys = ui();
    sys.Build();
    const auto& v = sys.drawList().vertices;
    ASSERT_EQ(v.size(), 8u);  // the half bar, then the HUD icon; the canvas behind the eye is left out
    EXPECT_EQ(sys.drawList().commands.size(), 1u);
    // The left half of a 1 x 0.2 world-unit bar centred at (1, 0.5, 0).
    const Vec3 corners[4] = {{0.5f, 0.4f, 0}, {1.0f, 0.4f, 0}, {1.0f, 0.6f, 0}, {0.5f, 0.6f, 0}};
    for (int i = 0; i < 4; ++i) {
        Vec3 expected = camera->WorldToScreenPoint(corners[i]);
        EXPECT_NEAR(v[i].x, expected.x, 1e-2);
        EXPECT_NEAR(v[i].y, expected.y, 1e-2);
    }
    EXPECT_GT(v[1].x - v[0].x, 50);  // about 58 pixels at 10 units with a 60 degree view
    // The icon is 10 wide and centred at 375, so its left edge is at 370.
    EXPECT_NEAR(v[4].x, 370, 1e-3);  // the HUD comes after, on top
    // World canvases never catch the pointer, so bars over enemies do not block the joystick.
    Vec3 onBar = camera->WorldToScreenPoint({0.7f, 0.5f, 0});
    EXPECT_FALSE(EventSystem::IsPointerOverControl(Vec2(onBar)));
    Vec2 screen;
    ASSERT_TRUE(sys.LocalToScreen(*Rt("bar"), {0, 0}, screen));
    EXPECT_NEAR(screen.x, camera->WorldToScreenPoint({1, 0.5f, 0}).x, 1e-3);
    Vec2 local;
    // A world canvas needs the camera to turn the pixel back into a point on its plane. The point
    // is 0.3 world units left of the bar's centre, which at scale 0.01 is -30 local units.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*Rt("bar"), Vec2(onBar), camera, local));
    EXPECT_NEAR(local.x, -30, 1e-2);
    EXPECT_NEAR(local.y, 0, 1e-2);
}

}  // namespace
