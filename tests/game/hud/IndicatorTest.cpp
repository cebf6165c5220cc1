/*
 * Checks the geometry that places HUD markers: how two segments meet, when a point counts as on
 * screen, where a marker lands on an inset frame when its target is out of view, and how a
 * distance is written. Pure functions run through tables of named cases, while the component tests
 * build a small world, fill the references by hand and read positions back after a call or a
 * frame. Expected pixels depend on the global screen size, so the phone size is set before a world
 * is built. The camera sits at the origin, which puts the +z axis at the screen centre, (375, 667)
 * for 750 x 1334.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/hud/Line2D.h"
#include "game/hud/MonsterIndicator.h"
#include "game/hud/ScreenEdgeTips.h"
#include "game/hud/Test.h"
#include "support/TestWorld.h"

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using game::Line2D;
using game::MonsterIndicator;

namespace {

/// A phone screen, restored afterwards.
class PhoneScreen {
public:
    // The old size is saved in the initializer list, before the body overwrites it. The size is
    // global, so without the restore in the destructor it would leak into later tests.
    PhoneScreen(int w = 750, int h = 1334) : w_(engine::Screen::width), h_(engine::Screen::height) {
        engine::Screen::width = w;
        engine::Screen::height = h;
    }
    ~PhoneScreen() {
        engine::Screen::width = w_;
        engine::Screen::height = h_;
    }

private:
    int w_, h_;
};

/// An indicator with its own widget (fill image child 0, arrow child 1), the camera at the origin
/// looking along +z.
struct IndicatorScene {
    // Must stay the first member: members are built in order and destroyed in reverse, so the
    // phone size is in force for the whole life of the world.
    PhoneScreen screen;
    engine::test::TestWorld world;
    engine::Camera* cam = nullptr;
    SceneObject* widget = nullptr;
    SceneObject* arrow = nullptr;
    engine::Image* fill = nullptr;
    MonsterIndicator* indicator = nullptr;

    IndicatorScene() {
        SceneObject* camObj = world.Create("Main Camera");
        camObj->SetTag("MainCamera");
        cam = camObj->AddComponent<engine::Camera>();
        widget = world.Create("PosUI", nullptr, false);
        fill = world.Create("Time", &widget->transform())->AddComponent<engine::Image>();
        arrow = world.Create("Arrow", &widget->transform());
        SceneObject* spawner = world.Create("Spawner");
        indicator = spawner->AddComponent<MonsterIndicator>();
        // The indicator gets its references before the first frame runs, so nothing it does in
        // that frame meets an unset field.
        indicator->enemyPos = widget;
        indicator->showTime = fill;
        indicator->lockTarget = arrow;
        world.Frame();
    }
    Vec3 WidgetAt() const { return widget->transform().position(); }
};

// Leaves z out, because a projected point carries its depth there and the widget's z is not under
// test.
void ExpectXY(Vec3 got, Vec2 want, float tol, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
}

}  // namespace

TEST(Line2D, CrossingNotMeetingAndTheSameLine) {
    struct Case {
        const char* name;
        Vec2 a, b;
        int want;
        Vec2 at;
    };
    // Each case is held against this one segment. The vertical one at x = 1.5 meets it at y = 1.5;
    // the one from (0, 1) to (2, 3) runs parallel one unit higher, so their bounding boxes overlap
    // although the segments never touch.
    const Line2D diagonal(Vec2(0, 0), Vec2(2, 2));
    for (const Case& c : {Case{"crossing diagonals", {0, 2}, {2, 0}, Line2D::CROSS, {1, 1}},
                          Case{"parallel segments apart: not meeting comes first", {0, 1}, {2, 3}, Line2D::NOT_CROSS, {0, 0}},
                          Case{"overlapping on the same line", {1, 1}, {3, 3}, Line2D::COLINE, {0, 0}},
                          Case{"boxes apart", {5, 5}, {6, 7}, Line2D::NOT_CROSS, {0, 0}},
                          Case{"a vertical segment", {1.5f, -1}, {1.5f, 3}, Line2D::CROSS, {1.5f, 1.5f}}}) {
        SCOPED_TRACE(c.name);
        // No case expects (9, 9), so the checks below also prove that Intersection writes the
        // point for each outcome: the crossing for CROSS, and (0, 0) for NOT_CROSS and COLINE.
        Vec2 p(9, 9);
        EXPECT_EQ(diagonal.Intersection(Line2D(c.a, c.b), p), c.want);
        EXPECT_NEAR(p.x, c.at.x, 1e-5f);
        EXPECT_NEAR(p.y, c.at.y, 1e-5f);
    }
}

TEST(MonsterIndicator, OnScreenIsStrictAndIgnoresTheDepth) {
    struct Case {
        const char* name;
        Vec3 p;
        bool on;
    };
    // The borders themselves count as outside, so a target at x = 0 or x = 750 is treated as off
    // screen. A negative z changes nothing, which the behind-the-camera check in the next test
    // relies on.
    for (const Case& c : {Case{"inside", {375, 667, 10}, true},
                          Case{"exactly on x = 0", {0, 667, 10}, false},
                          Case{"exactly on x = W", {750, 667, 10}, false},
                          Case{"exactly on y = 0", {375, 0, 10}, false},
                          Case{"behind the camera, inside", {375, 667, -10}, true}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonsterIndicator::IsOnScreen(c.p, 750, 1334), c.on);
    }
}

TEST(MonsterIndicator, AnOnScreenSpawnerIsMarkedOnTheSpotWithTheArrowDown) {
    IndicatorScene s;
    s.indicator->transform().SetPosition(Vec3(1, -3, 12));
    s.indicator->Show();
    EXPECT_TRUE(s.widget->activeSelf());
    // The spawner stands at y = -3, and the marker belongs to the point 3 above it, hence the
    // projection of (1, 0, 12).
    const Vec3 want = s.cam->WorldToScreenPoint(Vec3(1, 0, 12));
    ExpectXY(s.WidgetAt(), Vec2(want.x, want.y), 0.01f, "on the point 3 above the spawner");
    EXPECT_NEAR(s.arrow->transform().eulerAngles().z, 180, 1e-3f);

    // Behind the camera the mirrored projection falls inside the screen: still "on screen".
    s.indicator->transform().SetPosition(Vec3(0, -3, -12));
    s.indicator->UpdateIndicator();
    // The marked point is (0, 0, -12), on the camera's axis, so mirroring leaves it at the screen
    // centre.
    ExpectXY(s.WidgetAt(), Vec2(375, 667), 1.0f, "behind the camera");

    s.indicator->UpdataProgress(0.25f);
    EXPECT_FLOAT_EQ(s.fill->fillAmount, 0.25f);
    s.indicator->Hide();
    EXPECT_FALSE(s.widget->activeSelf());
    EXPECT_FALSE(s.indicator->isShow);
}

TEST(MonsterIndicator, AnOffScreenSpawnerSitsOnTheInsetFrameTowardIt) {
    IndicatorScene s;
    // Straight above the centre: left and right are parallel and fail, the top line takes it.
    s.indicator->OnLinearAlgebra(Vec3(375, 1334 + 200, 0), Vec3(375, 667, 0));
    // The top line of the frame lies 50 below the screen's top edge, at y = 1284. The ray is
    // vertical, so x stays 375.
    ExpectXY(s.WidgetAt(), Vec2(375, 1334 - 50), 1e-3f, "above the centre");

    // Far to the upper left: the left line, at the height the line from the centre has there.
    const Vec2 far(-6000, 5000), centre(375, 667);
    s.indicator->OnLinearAlgebra(Vec3(far, 0), Vec3(centre, 0));
    // The side lines are inset by 12% of the width, 90 pixels here, which puts them at x = 90 and
    // x = 660.
    const float x = 0.12f * 750;
    // Linear interpolation along the ray from the centre: 667 + 4333 * (-285) / (-6375) is about
    // 860.7, well inside the screen's height.
    const float y = centre.y + (far.y - centre.y) * (x - centre.x) / (far.x - centre.x);
    ASSERT_LT(y, 1334) << "the fixture must cross the left line within the screen";
    ExpectXY(s.WidgetAt(), Vec2(x, y), 0.05f, "upper left, a long way off");

    // Every direction a long way off lands on the frame: the on-segment test must hold at such lengths.
    for (int deg = 0; deg < 360; deg += 7) {
        SCOPED_TRACE(deg);
        const float a = glm::radians(static_cast<float>(deg));
        // Parks the widget off all four frame lines first. Otherwise a call that failed to move it
        // would pass on the position left by the previous angle.
        s.widget->transform().SetPosition(Vec3(-1, -1, 0));
        s.indicator->OnLinearAlgebra(Vec3(centre + 20000.0f * Vec2(std::cos(a), std::sin(a)), 0), Vec3(centre, 0));
        const Vec3 w = s.WidgetAt();
        // Being near one of the four lines is enough, since the angle decides which line is hit: x
        // = 90 or 660, y = 50 or 1284.
        const bool onFrame = std::fabs(w.x - x) < 0.5f || std::fabs(w.x - (750 - x)) < 0.5f ||
                             std::fabs(w.y - 50) < 0.5f || std::fabs(w.y - 1284) < 0.5f;
        EXPECT_TRUE(onFrame) << w.x << ", " << w.y;
    }

    // No frame line within the screen: the widget stays where it was.
    const Vec3 before = s.WidgetAt();
    // Target and centre coincide, so the segment has no length and no direction, and the call must
    // leave the widget alone.
    s.indicator->OnLinearAlgebra(Vec3(375, 667, 0), Vec3(375, 667, 0));
    ExpectXY(s.WidgetAt(), Vec2(before.x, before.y), 1e-4f, "no crossing");

    // Through the camera: a spawner far to the right is shown at the right inset, arrow turned right.
    s.indicator->transform().SetPosition(Vec3(60, -3, 10));
    s.indicator->Show();
    // The marked point is (60, 0, 10), level with the camera, so the ray runs flat to the right
    // line at x = 660.
    EXPECT_NEAR(s.WidgetAt().x, 750 - 0.12f * 750, 0.01f);
    // Angles are read in the range 0 to 360, so a clockwise quarter turn shows up as about 270,
    // not -90.
    const float z = s.arrow->transform().eulerAngles().z;
    EXPECT_GT(z, 180) << "the arrow (pointing up at rest) turns clockwise toward +x: " << z;
    EXPECT_LT(z, 360);
}

TEST(ScreenEdgeTips, DistanceLabelsRoundHalvesToEven) {
    struct Case {
        double d;
        const char* want;
    };
    // A half goes to the even neighbour: 12.5 gives 12 but 13.5 gives 14. Rounding halves up would
    // turn the first into 13.
    for (const Case& c : {Case{12.5, "12米"}, Case{13.5, "14米"}, Case{12.6, "13米"}, Case{0.4, "0米"}}) {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(game::ScreenEdgeTips::DistanceText(c.d), c.want);
    }
}

TEST(ScreenEdgeTips, TheTipSitsWhereTheSegmentLeavesTheFrameAndShowsTheDistance) {
    PhoneScreen screen;
    engine::test::TestWorld world;
    SceneObject* camObj = world.Create("Main Camera");
    camObj->SetTag("MainCamera");
    engine::Camera* cam = camObj->AddComponent<engine::Camera>();
    SceneObject* container = world.Create("Container");
    auto* containerRect = container->AddComponent<engine::RectTransform>();
    containerRect->sizeDelta = Vec2(750, 1334);
    SceneObject* tip = world.Create("Tip", &container->transform());
    tip->AddComponent<engine::RectTransform>();
    auto* tips = tip->AddComponent<game::ScreenEdgeTips>();
    auto* label = world.Create("Label", &tip->transform())->AddComponent<engine::Text>();
    SceneObject* hero = world.Create("Hero");
    hero->transform().SetPosition(Vec3(0, 0, 10));
    SceneObject* other = world.Create("Other");
    other->transform().SetPosition(Vec3(0, 12.5f, 10));  // far above the top
    tips->fromHero = hero;
    tips->toHero = other;
    tips->distanceLabel = label;
    tips->directContainer = containerRect;
    // The frame is inset by half of this width, 30 pixels, so its top line is at 1334 - 30 = 1304.
    tips->prefabWidth = 60;
    world.Frame();

    // The objects differ only in y, by 12.5, and that half rounds to the even 12.
    EXPECT_EQ(label->text, "12米");
    const Vec3 heroOnScreen = cam->WorldToScreenPoint(hero->transform().position());
    // The container's centre is at the world origin: local = screen point - (0, 0).
    const Vec2 at = tip->GetComponent<engine::RectTransform>()->anchoredPosition();
    EXPECT_NEAR(at.y, 1334 - 30, 0.5f) << "on the top line of the inset frame";
    // Hero and target share x, so the segment is vertical on screen and leaves the frame at the
    // hero's own x.
    EXPECT_NEAR(at.x, heroOnScreen.x, 0.5f);

    // Both inside: the tip floats 50 above the other object.
    other->transform().SetPosition(Vec3(1, 1, 10));
    world.Frame();
    const Vec3 o = cam->WorldToScreenPoint(other->transform().position());
    const Vec2 at2 = tip->GetComponent<engine::RectTransform>()->anchoredPosition();
    EXPECT_NEAR(at2.x, o.x, 0.5f);
    EXPECT_NEAR(at2.y, o.y + 50, 0.5f);

    // A tip asked to give way to its target fades while the target is in view, and comes back
    // at the frame once it leaves.
    auto* group = tip->AddComponent<engine::CanvasGroup>();
    // The group joins a tip that has already run frames, so the tip has to cope with one that was
    // absent at its start.
    tips->hideOverTarget = true;
    world.Frame();
    // The target is still at (1, 1, 10), inside the view, so the tip must be fully hidden after a
    // single frame.
    EXPECT_EQ(group->alpha, 0.0f);
    other->transform().SetPosition(Vec3(0, 12.5f, 10));
    world.Frame();
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_NEAR(tip->GetComponent<engine::RectTransform>()->anchoredPosition().y, 1334 - 30, 0.5f);
}

TEST(EdgeLabel, CrossingsOfVerticalAndHorizontalLinesNeedNoSlope) {
    struct Case {
        const char* name;
        Vec2 s1, s2, e1, e2;
        Vec2 want;
    };
    const float W = 750, H = 1334;
    // The sloped case falls one unit in x per unit gained in y: from x = 375 to 30 is 345, so y =
    // 667 + 345 = 1012. In the last case y would reach about 460552 at x = 720 and is clamped to
    // 1334. Parallel and identical lines have no single crossing and give (0, 0).
    for (const Case& c : {
             Case{"vertical line against the top edge", {300, 600}, {300, 2000}, {0, 1300}, {W, 1300}, {300, 1300}},
             Case{"horizontal line against the right edge", {300, 600}, {900, 600}, {720, 0}, {720, H}, {720, 600}},
             Case{"sloped line against the left edge", {375, 667}, {-625, 1667}, {30, 0}, {30, H}, {30, 1012}},
             Case{"horizontal line against an edge on y = 0", {300, 0}, {900, 10}, {0, 0}, {W, 0}, {300, 0}},
             Case{"parallel lines", {0, 600}, {100, 600}, {0, 1300}, {W, 1300}, {0, 0}},
             Case{"the same line", {0, 1300}, {100, 1300}, {0, 1300}, {W, 1300}, {0, 0}},
             Case{"beyond the screen is clamped", {375, 667}, {376, 2000}, {W - 30, 0}, {W - 30, H}, {W - 30, H}}}) {
        SCOPED_TRACE(c.name);
        const Vec2 p = game::Test::CrossOnScreen(c.s1, c.s2, c.e1, c.e2, W, H);
        // Vertical and parallel input is where a slope would divide by zero, so an infinite or NaN
        // result is reported separately from a wrong point.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_NEAR(p.x, c.want.x, 0.01f);
        EXPECT_NEAR(p.y, c.want.y, 0.01f);
    }
}
