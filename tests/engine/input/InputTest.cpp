/*
 * Feeds scripted touches and mouse events into the static Input state and reads back what a game
 * would see in each frame. Injected events wait in a queue until BeginFrame turns them into that
 * frame's phases, positions and button edges, so each step here is inject, begin a frame, then
 * check. When a press and its release arrive before the same frame, the release is held over to
 * the next one, so neither is lost. The last test leaves BeginFrame to the main loop and checks
 * that the loop takes in the events by itself.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"

using engine::Input;
using engine::TouchPhase;
using engine::Vec2;

namespace {

class InputTest : public ::testing::Test {
protected:
    // Input is static and shared by the whole process, so it is cleared both before and after a
    // test to keep fingers or buttons from leaking into another.
    void SetUp() override { Input::Reset(); }
    void TearDown() override { Input::Reset(); }
    // Returns the single touch expected this frame. It uses EXPECT because a fatal ASSERT needs a
    // function returning void, so after a wrong count the read still goes ahead.
    static engine::Touch Only() {
        EXPECT_EQ(Input::touchCount(), 1);
        return Input::GetTouch(0);
    }
};

// Each row is one frame. The delta is measured from the previous frame's position: the move from
// (100, 200) to (130, 160) gives (30, -40), and the lift at (131, 161) still reports (1, 1).
TEST_F(InputTest, ScriptedTouchGoesThroughEveryPhase) {
    struct Step {
        const char* what;
        bool inject;
        TouchPhase injected;
        Vec2 pos;
        TouchPhase expected;
        Vec2 expectedPos;
        Vec2 expectedDelta;
    };
    const Step steps[] = {
        {"down", true, TouchPhase::Began, {100, 200}, TouchPhase::Began, {100, 200}, {0, 0}},
        {"held, no event", false, {}, {}, TouchPhase::Stationary, {100, 200}, {0, 0}},
        {"still held", false, {}, {}, TouchPhase::Stationary, {100, 200}, {0, 0}},
        {"moved", true, TouchPhase::Moved, {130, 160}, TouchPhase::Moved, {130, 160}, {30, -40}},
        {"held after move", false, {}, {}, TouchPhase::Stationary, {130, 160}, {0, 0}},
        {"moved to the same place", true, TouchPhase::Moved, {130, 160}, TouchPhase::Stationary, {130, 160}, {0, 0}},
        {"up", true, TouchPhase::Ended, {131, 161}, TouchPhase::Ended, {131, 161}, {1, 1}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Rows without an event skip the injection but still begin a frame, which is what turns a
        // held finger Stationary. A move to the same place counts as no movement and reads the
        // same way.
        if (s.inject) Input::InjectTouch(7, s.injected, s.pos);
        Input::BeginFrame();
        engine::Touch t = Only();
        EXPECT_EQ(t.fingerId, 7);
        EXPECT_EQ(t.phase, s.expected);
        EXPECT_EQ(t.position, s.expectedPos);
        EXPECT_EQ(t.deltaPosition, s.expectedDelta);
    }
    // An ended touch stays readable for exactly one frame, so the next one finds the list empty.
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, CancelledTouchReadsCanceledOnceThenIsGone) {
    Input::InjectTouch(1, TouchPhase::Began, {10, 10});
    Input::BeginFrame();
    Input::InjectTouch(1, TouchPhase::Canceled, {10, 10});
    Input::BeginFrame();
    EXPECT_EQ(Only().phase, TouchPhase::Canceled);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TapWithinOneFrameStillShowsBeganThenEnded) {
    Input::InjectTouch(3, TouchPhase::Began, {50, 60});
    Input::InjectTouch(3, TouchPhase::Moved, {55, 60});
    Input::InjectTouch(3, TouchPhase::Ended, {55, 60});
    Input::BeginFrame();
    // Began and Moved merge into this frame: the phase stays Began while the position is already
    // the moved one, (55, 60). Only Ended has to wait.
    EXPECT_EQ(Only().phase, TouchPhase::Began);
    EXPECT_EQ(Only().position, Vec2(55, 60));
    Input::BeginFrame();
    EXPECT_EQ(Only().phase, TouchPhase::Ended);
    Input::BeginFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

// The index in the list follows the order of touching down, not the finger id: 5 stays ahead of 2.
TEST_F(InputTest, FingersKeepTheOrderTheyWentDownIn) {
    Input::InjectTouch(5, TouchPhase::Began, {1, 1});
    Input::BeginFrame();
    Input::InjectTouch(2, TouchPhase::Began, {2, 2});
    // Injected after finger 2 went down, yet finger 5 keeps index 0, so the order of events within
    // a frame does not reorder the list.
    Input::InjectTouch(5, TouchPhase::Moved, {3, 3});
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    // The first finger lifts: the second becomes the first touch.
    Input::InjectTouch(5, TouchPhase::Ended, {3, 3});
    // The first frame reports finger 5 as Ended, the second drops it, and only then does finger 2
    // move up to index 0.
    Input::BeginFrame();
    Input::BeginFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
}

TEST_F(InputTest, MouseButtonHeldPressedReleased) {
    Input::InjectMouseMove({10, 20});
    Input::BeginFrame();
    EXPECT_EQ(Input::mousePosition(), engine::Vec3(10, 20, 0));
    EXPECT_FALSE(Input::GetMouseButton(0));

    Input::InjectMouseButton(0, true, {12, 22});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    // The Down and Up edges last one frame, while GetMouseButton stays true as long as the button
    // is held. The following frame checks that a move does not raise Down again.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vec3(12, 22, 0));

    Input::InjectMouseMove({40, 20});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    // Without a position the release keeps the last known one, which is why (40, 20) is expected
    // below.
    Input::InjectMouseButton(0, false);
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vec3(40, 20, 0));
    EXPECT_FALSE(Input::GetMouseButton(1));

    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, ClickWithinOneFrameReadsDownThenUpAndKeepsLaterMovesInOrder) {
    Input::InjectMouseButton(0, true, {5, 5});
    Input::InjectMouseButton(0, false, {5, 5});
    // This move comes after the release, so it must wait along with it. Applied at once, it would
    // make the press appear to happen at (90, 90) instead of (5, 5).
    Input::InjectMouseMove({90, 90});
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vec3(5, 5, 0));
    Input::BeginFrame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), engine::Vec3(90, 90, 0));
}

}  // namespace

#include "engine/input/InputSystem.h"
#include "support/TestWorld.h"

namespace {

// Through the frame: events injected between frames are this frame's input from phase 1 on.
TEST(InputFrameTest, InjectedEventsArriveAtTheNextFrameAndHeldFingersTurnStationary) {
    engine::test::TestWorld world;
    Input::InjectTouch(0, TouchPhase::Began, {375, 400});
    EXPECT_NE(world.loop().FindSystem<engine::InputSystem>(), nullptr);  // injection brought it in
    EXPECT_EQ(Input::touchCount(), 0);                                    // not before the frame
    // The loop begins the input frame itself; no test code calls BeginFrame here.
    world.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    world.Frames(3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    Input::InjectTouch(0, TouchPhase::Canceled, {375, 400});
    world.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    world.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

}  // namespace
