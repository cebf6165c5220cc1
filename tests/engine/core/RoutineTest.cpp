/*
 * Checks when routines and delayed calls run, measured in frames of a TestWorld with a fixed frame
 * rate. Runner's routines note the frame number or a mark each time they get past a wait, and the
 * tests compare these notes after running a known number of frames. Routines belong to the
 * component that starts them and stop with its object's deactivation, while delayed calls find a
 * method by its registered name and go on. Time is global, so a test that changes the time scale
 * must set it back.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace engine;
using test::HookLog;
using test::Recorder;

namespace {

class Runner : public Component {
    ENGINE_COMPONENT(Runner, Component)
public:
    std::vector<int64_t> resumedAt;
    std::vector<std::string> marks;
    int calls = 0;
    std::vector<double> callTimes;
    std::vector<int64_t> pingFrames;

    Routine WaitHalf() {
        co_await WaitSeconds(0.5f);
        resumedAt.push_back(Time::frameCount);
    }
    // Does not end by itself. It waits before it records, so the frame count of its entries equals
    // the number of resumes and starting it records nothing.
    Routine Forever() {
        for (;;) {
            co_await WaitNextFrame();
            resumedAt.push_back(Time::frameCount);
        }
    }
    Routine EndOfFrame() {
        co_await WaitEndOfFrame();
        marks.push_back("end");
    }
    Routine Child() {
        marks.push_back("child-start");
        co_await WaitSeconds(0.1f);
        marks.push_back("child-end");
    }
    // Awaiting Child runs it at once up to its own first wait, so both start marks appear before
    // any frame has passed.
    Routine Parent() {
        marks.push_back("parent-start");
        co_await Child();
        marks.push_back("parent-end");
    }
    // The flag is read through the pointer on later frames, so it must outlive the wait.
    Routine Until(bool* flag) {
        auto cond = [flag] { return *flag; };
        co_await WaitUntil(cond);
        marks.push_back("until");
    }
    // -1 means the routine has not got that far.
    int64_t childEnd = -1, parentEnd = -1;
    Routine TimedChild() {
        co_await WaitSeconds(0.1f);
        childEnd = Time::frameCount;
    }
    // The first wait makes the child start during a later frame and not inside StartRoutine, which
    // gives the test time to free a slot for it.
    Routine LateParent() {
        co_await WaitNextFrame();
        co_await TimedChild();
        parentEnd = Time::frameCount;
    }
    int64_t scaledAt = -1, unscaledAt = -1;
    Routine Scaled() {
        co_await WaitSeconds(0.5f);
        scaledAt = Time::frameCount;
    }
    Routine Unscaled() {
        co_await WaitUnscaledSeconds(0.5f);
        unscaledAt = Time::frameCount;
    }
    void Ping() {
        ++calls;
        callTimes.push_back(Time::time);
        pingFrames.push_back(Time::frameCount);
    }
    // Asks for Ping with no delay from inside a running delayed call, to see whether it runs in
    // the same frame or the next.
    void Chain() {
        chainFrames.push_back(Time::frameCount);
        CallLater("Ping", 0.0f);
    }
    std::vector<int64_t> chainFrames;
    // Adds a mark on each frame, so tests either clear marks or count a single word in them.
    void OnAfterFrame() override { marks.push_back("after"); }
};
// CallLater and CallRepeating look methods up by these strings. Routines need no entry here; their
// names are given at the start call.
ENGINE_REGISTER_COMPONENT(Runner) {
    b.Method("Ping", &Runner::Ping);
    b.Method("Chain", &Runner::Chain);
}

}  // namespace

TEST(Routines, HalfSecondAtSixtyFpsResumesOnFirstFrameWithHalfSecondElapsed) {
    test::TestWorld w(60);
    Runner* r = w.Create("o")->AddComponent<Runner>();
    w.Frame();  // frame 1
    r->StartRoutine(r->WaitHalf());
    w.Frames(29);
    // 29 frames are 29/60 = 0.483 s, still short of the half second.
    EXPECT_TRUE(r->resumedAt.empty());
    w.Frame();  // frame 31: 30 frames = 0.5 s after the start at frame 1
    ASSERT_EQ(r->resumedAt.size(), 1u);
    EXPECT_EQ(r->resumedAt[0], 31);
}

TEST(Routines, RunAtOnceUntilFirstWaitAndNextFrameWaitsAFrame) {
    test::TestWorld w;
    Runner* r = w.Create("o")->AddComponent<Runner>();
    r->StartRoutine(r->Parent());
    EXPECT_EQ(r->marks, (std::vector<std::string>{"parent-start", "child-start"}));
    w.Simulate(0.2);
    // Counts one word, since marks also holds an "after" for each frame.
    EXPECT_EQ(std::count(r->marks.begin(), r->marks.end(), "parent-end"), 1);
    r->StartRoutine(r->Forever());
    EXPECT_TRUE(r->resumedAt.empty());
    w.Frames(3);
    EXPECT_EQ(r->resumedAt.size(), 3u);
}

TEST(Routines, EndOfFrameWaitsResumeAfterDrawing) {
    test::TestWorld w;
    Runner* r = w.Create("o")->AddComponent<Runner>();
    w.Frame();
    // Drops the "after" of the first frame, so the list holds one frame's marks.
    r->marks.clear();
    r->StartRoutine(r->EndOfFrame());
    w.Frame();
    // After-frame hooks (phase 9) come before drawing; the routine resumes after it.
    EXPECT_EQ(r->marks, (std::vector<std::string>{"after", "end"}));
}

TEST(Routines, StoppedByNameAndByDeactivationButDelayedCallsGoOn) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Runner* r = o->AddComponent<Runner>();
    r->StartRoutine(r->Forever(), "SkillRotate");
    w.Frames(2);
    // Stops by the name given at the start. The two frames that follow must add nothing to the two
    // resumes already recorded.
    r->StopRoutine("SkillRotate");
    w.Frames(2);
    EXPECT_EQ(r->resumedAt.size(), 2u);

    r->StartRoutine(r->Forever());
    r->CallLater("Ping", 0.1f);
    // The routine has not passed its first wait yet, so resumedAt stays at 2, while Ping falls due
    // 0.1 s later on an inactive object.
    o->SetActive(false);
    w.Simulate(0.5);
    EXPECT_EQ(r->resumedAt.size(), 2u);  // the routine stopped with its object
    EXPECT_EQ(r->calls, 1);              // the delayed call did not
    o->SetActive(true);
    w.Frames(2);
    EXPECT_EQ(r->resumedAt.size(), 2u);  // stopped routines stay stopped
    EXPECT_EQ(w.loop().scheduler().runningCount(), 0u);
}

TEST(Routines, ConditionWaitResumesWhenTrue) {
    test::TestWorld w;
    Runner* r = w.Create("o")->AddComponent<Runner>();
    bool flag = false;
    r->StartRoutine(r->Until(&flag));
    w.Frames(3);
    auto resumed = [&] { return std::count(r->marks.begin(), r->marks.end(), "until"); };
    EXPECT_EQ(resumed(), 0);
    flag = true;
    w.Frame();
    EXPECT_EQ(resumed(), 1);
    // Two more frames with the flag still true show that the wait ends only once.
    w.Frames(2);
    EXPECT_EQ(resumed(), 1);
}

TEST(DelayedCallsTest, CallRepeatingCadenceCancelAndPending) {
    test::TestWorld w(50);
    Runner* r = w.Create("o")->AddComponent<Runner>();
    // The first call comes after 0.2 s and then one every 0.1 s, which makes four within the 0.5 s
    // simulated.
    r->CallRepeating("Ping", 0.2f, 0.1f);
    EXPECT_TRUE(r->IsCallPending("Ping"));
    w.Simulate(0.5);
    // 0.2, 0.3, 0.4, 0.5
    ASSERT_EQ(r->calls, 4);
    // The tolerance allows for rounding that adds up over the frames of 0.02 s.
    for (size_t i = 0; i < r->callTimes.size(); ++i) EXPECT_NEAR(r->callTimes[i], 0.2 + 0.1 * i, 1e-4);
    r->CancelCalls("Ping");
    EXPECT_FALSE(r->IsCallPending("Ping"));
    w.Simulate(0.5);
    EXPECT_EQ(r->calls, 4);
}

TEST(DelayedCallsTest, UnknownNameIsSkippedAndDestroyDropsCalls) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Runner* r = o->AddComponent<Runner>();
    const int warnings = Log::WarningCount();
    r->CallLater("NoSuchMethod", 0.1f);
    // An unknown name gives a warning and leaves no call behind.
    EXPECT_GT(Log::WarningCount(), warnings);
    EXPECT_FALSE(r->IsCallPending());
    r->CallLater("Ping", 0.1f);
    w.loop().Destroy(o);
    w.Simulate(0.3);  // would crash or call into freed memory if the call survived
    EXPECT_EQ(w.loop().delayedCalls().pendingCount(), 0u);
}

TEST(DelayedCallsTest, ACallAddedByADueCallWaitsForTheNextFrameWhereverItIsKept) {
    // Once with a free slot behind the running call, once with none.
    for (bool freeSlot : {true, false}) {
        test::TestWorld w;
        Runner* r = w.Create("o")->AddComponent<Runner>();
        // The 10 s interval keeps Chain to a single run within the 0.2 s simulated.
        r->CallRepeating("Chain", 0.1f, 10.0f);
        if (freeSlot) {
            // Adding a call and cancelling it leaves a free slot behind the one of Chain, which
            // the new Ping may take.
            r->CallLater("Ping", 5.0f);
            r->CancelCalls("Ping");
        }
        w.Simulate(0.2);
        ASSERT_EQ(r->chainFrames.size(), 1u) << freeSlot;
        ASSERT_EQ(r->pingFrames.size(), 1u) << freeSlot;
        // A pass over the calls could still reach a slot behind the running one, so the rule of
        // one frame later must hold in both cases.
        EXPECT_EQ(r->pingFrames[0], r->chainFrames[0] + 1) << freeSlot;
    }
}

TEST(Routines, AParentGoesOnInTheFrameItsAwaitedRoutineEnds) {
    // Once with the awaited routine kept after its parent, once in a slot freed before it.
    for (bool slotBefore : {false, true}) {
        test::TestWorld w;
        Runner* r = w.Create("o")->AddComponent<Runner>();
        // The filler takes a slot before the parent. It is stopped once the parent has started, so
        // the child can later land in front of its parent.
        const RoutineHandle filler = slotBefore ? r->StartRoutine(r->Forever()) : RoutineHandle{};
        r->StartRoutine(r->LateParent());
        r->StopRoutine(filler);
        w.Simulate(0.5);
        ASSERT_GT(r->childEnd, 0) << slotBefore;
        // The parent must go on in the same frame, whether the pass reaches the child before or
        // after it.
        EXPECT_EQ(r->parentEnd, r->childEnd) << slotBefore;
    }
}

TEST(Routines, StoppedTimeHoldsScaledWaitsAndDelayedCallsButNotUnscaledWaits) {
    test::TestWorld w(50);
    Runner* r = w.Create("o")->AddComponent<Runner>();
    w.Frame();  // frame 1
    // With a scale of 0, scaled time stands still while frames and unscaled time go on.
    Time::timeScale = 0;
    r->StartRoutine(r->Scaled());
    r->StartRoutine(r->Unscaled());
    r->CallLater("Ping", 0.5f);
    w.Frames(40);
    EXPECT_EQ(r->unscaledAt, 26);  // 25 frames of 0.02 s after frame 1
    EXPECT_EQ(r->scaledAt, -1);
    EXPECT_EQ(r->calls, 0);
    Time::timeScale = 2;
    // Twelve frames give 0.48 s and thirteen 0.52 s, so the wait ends on the thirteenth. One frame
    // plus the 40 stopped ones came before, hence 41 + 13.
    w.Frames(13);  // 0.04 s of scaled time a frame: 0.5 s after 13 frames
    EXPECT_EQ(r->scaledAt, 41 + 13);
    EXPECT_EQ(r->calls, 1);
    // The scale is global and would carry over into later tests.
    Time::timeScale = 1;
}

TEST(Routines, StoppingOneObjectOrComponentLeavesEveryOtherRoutineRunning) {
    test::TestWorld w;
    SceneObject* a = w.Create("a");
    SceneObject* b = w.Create("b");
    Runner* a1 = a->AddComponent<Runner>();
    Runner* a2 = a->AddComponent<Runner>();
    Runner* b1 = b->AddComponent<Runner>();
    // Interleaved starts, and a parent awaiting a child, so each object's routines sit apart in the list.
    for (int i = 0; i < 3; ++i) {
        a1->StartRoutine(a1->Forever());
        b1->StartRoutine(b1->Forever());
        a2->StartRoutine(a2->Forever(), "Spin");
    }
    b1->StartRoutine(b1->Parent());
    // Three rounds of three routines are 9; the parent and the child it awaits count separately,
    // which makes 11.
    EXPECT_EQ(w.loop().scheduler().runningCount(), 11u);

    a2->StopRoutine("Spin");
    // The name "Spin" covers all three of a2's routines, so 11 - 3 = 8. Stopping a1's three then
    // leaves b1's five.
    EXPECT_EQ(w.loop().scheduler().runningCount(), 8u);
    a1->StopAllRoutines();
    EXPECT_EQ(w.loop().scheduler().runningCount(), 5u);
    w.Frame();
    EXPECT_EQ(b1->resumedAt.size(), 3u);
    EXPECT_TRUE(a1->resumedAt.empty() && a2->resumedAt.empty());

    // A new object may take the destroyed one's handle slot: its routines are its own.
    engine::Destroy(b);
    // After this frame b is gone, and its five routines with it.
    w.Frame();
    EXPECT_EQ(w.loop().scheduler().runningCount(), 0u);
    SceneObject* c = w.Create("c");
    Runner* c1 = c->AddComponent<Runner>();
    c1->StartRoutine(c1->Forever());
    a1->StartRoutine(a1->Forever());
    w.Frame();
    c->SetActive(false);
    // Deactivating c ends its one routine and leaves the one of a1, which therefore records a
    // second frame while c1 stays at one.
    EXPECT_EQ(w.loop().scheduler().runningCount(), 1u);
    w.Frame();
    EXPECT_EQ(a1->resumedAt.size(), 2u);
    EXPECT_EQ(c1->resumedAt.size(), 1u);
}
