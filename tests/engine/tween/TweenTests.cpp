/*
 * Checks single tweens: the ease curves, end values, timing options, loops, kill and complete,
 * destroyed targets and shakes. Most tests start tweens through the Tweens functions and then
 * advance the manager by hand with Step, which passes the same dt for both time arguments. The
 * time scale test runs the world's own frames instead, because there the two times have to differ.
 * Expected values are usually taken in mid-course as well as at the end, since a wrong start value
 * or duration shows only there.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/TweenManager.h"
#include "support/TestWorld.h"

namespace engine {
namespace {

struct TweenFixture : ::testing::Test {
    test::TestWorld world;
    // Taken from world, which therefore has to be declared first.
    TweenManager& tweens = world.loop().GetSystem<TweenManager>();
    Transform& Make(const char* name = "t") { return world.Create(name)->transform(); }
    // Exact binary steps keep timings free of rounding.
    void Step(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) tweens.Update(dt, dt);
    }
};

void ExpectVec(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// ---- eases -----------------------------------------------------------------------------------

struct EaseCase {
    Ease ease;
    // Expected value at half time. It may lie outside 0 to 1, as the Back eases do when they
    // overshoot.
    float half;
};

TEST(Ease, EachEaseAtZeroHalfAndOne) {
    // Each Out value is 1 minus its In value, such as 0.125 and 0.875 for the cubics, and each
    // InOut curve passes through 0.5. The expo values are not the plain 2^-5 = 0.03125 but match
    // the curve rescaled to meet both ends: (2^-5 - 2^-10) / (1 - 2^-10) is about 0.0303.
    const EaseCase cases[] = {
        {Ease::Linear, 0.5f},         {Ease::InQuad, 0.25f},          {Ease::OutQuad, 0.75f},
        {Ease::InOutQuad, 0.5f},      {Ease::InCubic, 0.125f},        {Ease::OutCubic, 0.875f},
        {Ease::InOutCubic, 0.5f},     {Ease::InSine, 0.2928932f},     {Ease::OutSine, 0.7071068f},
        {Ease::InOutSine, 0.5f},      {Ease::InExpo, 0.0303058f},     {Ease::OutExpo, 0.9696970f},
        {Ease::InOutExpo, 0.5f},      {Ease::InBack, -0.0876975f},    {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // Both ends are compared exactly, because a finished tween has to land on its end value
        // without a rounding error.
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_NEAR(EaseValue(c.ease, 0.5f), c.half, 1e-5f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        // No jump right after the start or right before the end.
        EXPECT_NEAR(EaseValue(c.ease, 1e-4f), 0.0f, 0.01f);
        EXPECT_NEAR(EaseValue(c.ease, 1.0f - 1e-4f), 1.0f, 0.01f);
    }
}

TEST_F(TweenFixture, OutQuadIsTheDefaultEase) {
    Transform& t = Make();
    Tweens::LocalMove(t, {1, 0, 0}, 1.0f);
    Step(0.5f);
    // 1 - (1 - 0.5)^2 = 0.75; a linear tween would be at 0.5.
    EXPECT_NEAR(t.localPosition().x, 0.75f, 1e-5f);
}

// ---- basic motion ----------------------------------------------------------------------------

TEST_F(TweenFixture, MovesRotatesAndScalesToExactEndValues) {
    Transform& parent = Make("parent");
    parent.SetPosition({10, 0, 0});
    Transform& t = world.Create("child", &parent)->transform();
    Tweens::Move(t, {1, 2, 3}, 1.0f);  // world space under a moved parent
    Transform& s = Make("s");
    Tweens::Scale(s, 0.0f, 0.5f).SetEase(Ease::OutCubic);
    Transform& y = Make("y");
    y.SetPosition({4, 5, 6});
    // The single-axis form must leave x and z alone, which is why y starts from a position with
    // three different values.
    Tweens::MoveY(y, -1.0f, 0.75f);
    // One second covers the longest tween. The shorter ones end earlier and must hold their end
    // values through the remaining steps.
    Step(0.25f, 4);
    ExpectVec(t.position(), {1, 2, 3});
    // The world target less the parent's offset: 1 - 10 = -9.
    ExpectVec(t.localPosition(), {-9, 2, 3});
    EXPECT_EQ(s.localScale(), Vec3(0));
    ExpectVec(y.position(), {4, -1, 6});
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, EulerRotationTurnsTheShortWayRound) {
    Transform& t = Make();
    t.SetLocalEulerAngles({0, 350, 0});
    // The short way from 350 to 10 is 20 degrees through 0; interpolating the plain numbers would
    // pass through 180.
    Tweens::LocalRotate(t, Vec3(0, 10, 0), 1.0f).SetEase(Ease::Linear);
    Step(0.5f);
    const float yaw = t.localEulerAngles().y;
    // Half way the yaw may read as just above 0 or just below 360, so both are folded to a
    // distance from 0.
    EXPECT_NEAR(std::min(yaw, 360.0f - yaw), 0.0f, 1e-3f);
    Step(0.5f);
    EXPECT_NEAR(t.localEulerAngles().y, 10.0f, 1e-3f);
}

TEST_F(TweenFixture, LookAtEndsFacingThePointWithoutAxisLock) {
    Transform& t = Make();
    t.SetPosition({1, 1, 1});
    Tweens::LookAt(t, {1, 3, 3}, 0.5f);  // up and forward at 45 degrees: pitch is not locked
    Step(0.25f, 2);
    // The direction is the point less the position: (1, 3, 3) - (1, 1, 1) = (0, 2, 2).
    ExpectVec(t.forward(), glm::normalize(Vec3(0, 2, 2)), 1e-4f);
}

TEST_F(TweenFixture, GenericTweensDriveFloatsVectorsAndColours) {
    SceneObject* owner = world.Create("owner");
    float f = 2.0f;
    Vec3 v(0);
    Color c = Color::Black();
    // The getter supplies the start value and the setter receives each new one. Both refer to
    // locals, which must outlive the tween; owner is the object the tween belongs to.
    Tweens::To(*owner, [&] { return f; }, [&](float x) { f = x; }, 4.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::To(*owner, [&] { return v; }, [&](Vec3 x) { v = x; }, Vec3(2, 4, 6), 1.0f).SetEase(Ease::Linear);
    Tweens::To(*owner, [&] { return c; }, [&](Color x) { c = x; }, Color(1, 1, 1, 0), 1.0f).SetEase(Ease::Linear);
    Step(0.5f);
    // Half way from 2 to 4. The alpha below runs the other way, from the 1 of opaque black to 0.
    EXPECT_NEAR(f, 3.0f, 1e-6f);
    ExpectVec(v, {1, 2, 3});
    EXPECT_NEAR(c.r, 0.5f, 1e-6f);
    EXPECT_NEAR(c.a, 0.5f, 1e-6f);
    Step(0.5f);
    EXPECT_EQ(f, 4.0f);
    EXPECT_EQ(c, Color(1, 1, 1, 0));
}

// ---- delay, speed, time base, loops ----------------------------------------------------------

TEST_F(TweenFixture, DelayWaitsAndReadsTheStartValueWhenItEnds) {
    Transform& t = Make();
    Tweens::LocalMoveX(t, 10.0f, 1.0f).SetDelay(0.5f).SetEase(Ease::Linear);
    Step(0.25f);
    t.SetLocalPosition({6, 0, 0});  // moved by someone else during the delay
    Step(0.25f);
    EXPECT_EQ(t.localPosition().x, 6.0f);
    Step(0.5f);
    // Half way from 6 to 10. A start value read when the tween was made would give 5.
    EXPECT_NEAR(t.localPosition().x, 8.0f, 1e-5f);
}

TEST_F(TweenFixture, SpeedBasedDurationIsDistanceOverSpeed) {
    Transform& t = Make();
    t.SetLocalPosition({1, 1, 1});
    bool done = false;
    // With SetSpeedBased the last argument of LocalMove is a speed, not a duration.
    Tween tw = Tweens::LocalMove(t, {4, 5, 1}, 2.0f).SetSpeedBased().SetEase(Ease::Linear).OnComplete([&] { done = true; });
    // The duration is checked only after a step, because it depends on the start value, which is
    // read when the tween begins to run.
    Step(0.25f);
    EXPECT_FLOAT_EQ(tw.Duration(), 2.5f);  // distance 5 at 2 per second
    // 0.25 s of 2.5 s is a tenth of the way: 1 + 0.3 and 1 + 0.4.
    ExpectVec(t.localPosition(), {1.3f, 1.4f, 1});
    Step(0.25f, 8);  // 2.25 s
    EXPECT_FALSE(done);
    Step(0.25f);
    EXPECT_TRUE(done);
    ExpectVec(t.localPosition(), {4, 5, 1});

    // Scales go by scale units: (0,0,0) to (1,1,1) at 5 per second takes sqrt(3) / 5.
    Transform& s = Make("s");
    s.SetLocalScale(Vec3(0));
    Tween ts = Tweens::Scale(s, 1.0f, 5.0f).SetSpeedBased();
    Step(0.0625f);
    EXPECT_NEAR(ts.Duration(), std::sqrt(3.0f) / 5.0f, 1e-6f);
}

TEST_F(TweenFixture, UnscaledTweensIgnoreTimeScaleInTheFrame) {
    Transform& a = Make("a");
    Transform& b = Make("b");
    Tweens::LocalMoveX(a, 1.0f, 0.5f);
    Tweens::LocalMoveX(b, 1.0f, 0.5f).SetUnscaled();
    // A global that later tests share, so it is set back right after the simulated time.
    Time::timeScale = 0.0f;
    // Slightly longer than the 0.5 s tweens, so the unscaled one must finish while the scaled one
    // must not move at all.
    world.Simulate(0.6);
    Time::timeScale = 1.0f;
    EXPECT_EQ(a.localPosition().x, 0.0f);
    EXPECT_EQ(b.localPosition().x, 1.0f);
}

TEST_F(TweenFixture, LoopsRestartOrYoyoAndCompleteOnce) {
    Transform& r = Make("restart");
    Transform& y = Make("yoyo");
    Transform& e = Make("endless");
    int doneR = 0, doneY = 0, doneE = 0;
    Tweens::LocalMoveX(r, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] { ++doneR; });
    Tweens::LocalMoveX(y, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++doneY; });
    Tweens::LocalMoveX(e, 1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1).OnComplete([&] { ++doneE; });
    Step(0.25f, 5);  // 1.25 s
    // Both are 0.25 s into the second lap: the restarting one has begun again from 0, the yoyo one
    // is on its way back from 1.
    EXPECT_NEAR(r.localPosition().x, 0.25f, 1e-5f);
    EXPECT_NEAR(y.localPosition().x, 0.75f, 1e-5f);
    Step(0.25f, 11);  // 4 s
    // The restarting tween ended after 3 laps on its end value, the yoyo after 2 laps back on its
    // start.
    EXPECT_EQ(r.localPosition().x, 1.0f);
    EXPECT_EQ(y.localPosition().x, 0.0f);
    EXPECT_EQ(doneR, 1);
    EXPECT_EQ(doneY, 1);
    // Ten more laps; a loop count of -1 never completes.
    Step(0.25f, 40);
    EXPECT_EQ(doneE, 0);
    EXPECT_TRUE(Tweens::IsTweening(e));
}

// ---- kill and complete -----------------------------------------------------------------------

TEST_F(TweenFixture, KillRunsNoCompletionWhileCompleteJumpsToTheEndAndRunsIt) {
    Transform& k = Make("killed");
    Transform& c = Make("completed");
    Transform& d = Make("delayed");
    int killedDone = 0, completedDone = 0, delayedDone = 0;
    Tweens::LocalMoveX(k, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++killedDone; });
    Tweens::LocalMoveX(c, 1.0f, 1.0f).OnComplete([&] { ++completedDone; });
    Tweens::Scale(c, 3.0f, 1.0f);
    // Still inside its 2 s delay when it is killed below, so it has not moved yet.
    Tweens::LocalMoveX(d, 5.0f, 1.0f).SetDelay(2.0f).OnComplete([&] { ++delayedDone; });
    Step(0.5f);
    EXPECT_EQ(Tweens::Kill(k), 1);
    // Counts tweens: the move and the scale on the same transform.
    EXPECT_EQ(Tweens::Complete(c), 2);
    // With true as second argument, Kill first completes the tween, so it jumps to its end value
    // and runs its completion.
    EXPECT_EQ(Tweens::Kill(d, true), 1);
    EXPECT_NEAR(k.localPosition().x, 0.5f, 1e-5f);  // stays where it was
    EXPECT_EQ(c.localPosition().x, 1.0f);
    EXPECT_EQ(c.localScale(), Vec3(3));
    EXPECT_EQ(d.localPosition().x, 5.0f);  // completed inside its delay
    // Steps past all the original end times, so a completion that ran late or a second time would
    // change the counts.
    Step(0.5f, 4);
    EXPECT_EQ(killedDone, 0);
    EXPECT_EQ(completedDone, 1);
    EXPECT_EQ(delayedDone, 1);
    EXPECT_NEAR(k.localPosition().x, 0.5f, 1e-5f);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenFixture, KillAddressesOnlyItsTargetAndAnObjectCoversItsTransform) {
    SceneObject* a = world.Create("a");
    Transform& b = Make("b");
    Tweens::LocalMoveX(a->transform(), 1.0f, 1.0f);
    Tweens::LocalMoveX(b, 1.0f, 1.0f);
    EXPECT_TRUE(Tweens::IsTweening(a->transform()));
    // The tween was made on the transform, yet killing by the object finds it.
    EXPECT_EQ(Tweens::Kill(*a), 1);
    EXPECT_FALSE(Tweens::IsTweening(a->transform()));
    EXPECT_TRUE(Tweens::IsTweening(b));
}

TEST_F(TweenFixture, CompletionMayChainANewTweenOnTheSameTarget) {
    Transform& icon = Make("icon");
    // Adds a tween while the manager is still inside its update. The new tween must be kept when
    // the finished one is removed.
    Tweens::LocalMoveY(icon, 50.0f, 0.25f).SetEase(Ease::OutExpo).OnComplete([&icon] {
        Tweens::LocalMove(icon, {100, 100, 0}, 0.5f).SetEase(Ease::OutExpo);
    });
    Step(0.25f);
    EXPECT_EQ(icon.localPosition().y, 50.0f);
    EXPECT_TRUE(Tweens::IsTweening(icon));
    // Exactly the 0.5 s of the chained tween, which starts from the y of 50 that the first one
    // left.
    Step(0.25f, 2);
    ExpectVec(icon.localPosition(), {100, 100, 0});
}

TEST_F(TweenFixture, CompletingInsideACompletionDoesNotRunItTwice) {
    Transform& t = Make();
    int done = 0;
    Tweens::LocalMoveX(t, 1.0f, 0.25f).OnComplete([&] {
        ++done;
        // The tween must no longer count as active while its completion runs; otherwise this call
        // would complete it again and recurse without end.
        Tweens::Complete(t);
    });
    Tweens::Complete(t);
    Step(0.25f, 2);
    EXPECT_EQ(done, 1);
}

// ---- destroyed targets -----------------------------------------------------------------------

TEST_F(TweenFixture, TweenOfADestroyedTargetDiesWithoutATrace) {
    SceneObject* a = world.Create("a");
    SceneObject* owner = world.Create("owner");
    int done = 0, sets = 0;
    Tweens::LocalMoveX(a->transform(), 1.0f, 1.0f).OnComplete([&] { ++done; });
    Tweens::ShakePosition(a->transform(), 1.0f).OnComplete([&] { ++done; });
    // Writes to no object, so only its owner can tell it to stop; sets counts the writes.
    Tweens::To(*owner, [] { return 0.0f; }, [&](float) { ++sets; }, 1.0f, 1.0f).OnComplete([&] { ++done; });
    Step(0.25f);
    const int setsBefore = sets;
    EXPECT_GT(setsBefore, 0);
    Destroy(a);
    Destroy(owner);
    // Runs before the world has had a frame to remove the objects, so tweens must already stop on
    // a target that is merely marked as destroyed.
    Step(0.25f);
    world.Frames(2);  // the objects are really gone now
    Step(0.5f, 4);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(sets, setsBefore);
    EXPECT_EQ(tweens.ActiveCount(), 0);
    // A new object must not inherit tweens from the destroyed ones.
    EXPECT_EQ(Tweens::Kill(*world.Create("other")), 0);
}

// ---- shakes ----------------------------------------------------------------------------------

struct ShakeCase {
    const char* name;
    // Selects ShakeRotation, which is not given snapping, instead of ShakePosition.
    bool rotation;
    float duration;
    // Largest offset allowed on each axis, in degrees for a rotation.
    Vec3 strength;
    int vibrato;
    float randomness;
    bool fadeOut;
    bool snapping;
};

// Turns an angle read as 0 to 360 into a signed offset, so 355 becomes -5 and can be held against
// the strength.
float Signed(float degrees) { return degrees > 180.0f ? degrees - 360.0f : degrees; }

TEST_F(TweenFixture, ShakeEndsExactlyAtItsStartAndNeverLeavesTheStrengthBound) {
    const ShakeCase cases[] = {
        {"rock position", false, 0.3f, Vec3(0.1f), 25, 90, true, false},
        {"tree rotation", true, 0.2f, Vec3(5), 5, 90, true, false},
        {"uneven axes, no fade", false, 1.0f, Vec3(2, 0, 0.5f), 30, 180, false, false},
        {"rotation, no randomness", true, 0.5f, Vec3(20, 0, 0), 10, 0, false, false},
        {"snapped", false, 0.5f, Vec3(3), 20, 90, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Transform& t = Make(c.name);
        // Fractions and negative values make a lost start visible, where a shake around the origin
        // could hide it.
        const Vec3 startPos(0.37f, -2.0f, 5.5f);
        const Quat startRot = QuatFromEuler({10, 200, 30});
        t.SetLocalPosition(startPos);
        t.SetLocalRotation(startRot);
        // Read back from the transform, so that later comparisons are between two values from the
        // same getter.
        const Quat startRead = t.localRotation();
        if (c.rotation)
            Tweens::ShakeRotation(t, c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut);
        else
            Tweens::ShakePosition(t, c.duration, c.strength, c.vibrato, c.randomness, c.fadeOut, c.snapping);
        float largest = 0;
        // 400 steps of 1/256 s are about 1.56 s, more than the longest shake of 1 s. The limit
        // ends the loop even if a shake never does.
        for (int i = 0; i < 400 && Tweens::IsTweening(t); ++i) {
            Step(1.0f / 256.0f);
            Vec3 offset = t.localPosition() - startPos;
            if (c.rotation) {
                // The turn relative to the start rotation. Subtracting Euler angles would not give
                // this, because the start is already turned about all three axes.
                const Vec3 e = EulerFromQuat(glm::inverse(startRead) * t.localRotation());
                offset = {Signed(e.x), Signed(e.y), Signed(e.z)};
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_LE(std::fabs(offset[k]), c.strength[k] + 1e-3f) << "axis " << k << " step " << i;
                // Offset as a share of the axis strength; the lower limit avoids dividing by zero
                // on axes with strength 0.
                largest = std::max(largest, std::fabs(offset[k]) / std::max(c.strength[k], 1e-6f));
            }
            // The last step puts back the start x of 0.37, which is not whole, so rounding is
            // checked only while the shake runs.
            if (c.snapping && Tweens::IsTweening(t)) {
                EXPECT_EQ(t.localPosition().x, std::round(t.localPosition().x));
            }
        }
        EXPECT_FALSE(Tweens::IsTweening(t));
        // Without this a shake that never moved anything would pass the bound checks.
        EXPECT_GT(largest, 0.3f);  // it did shake
        EXPECT_EQ(t.localPosition(), startPos);
        EXPECT_NEAR(glm::dot(t.localRotation(), startRead), 1.0f, 1e-6f);
    }
}

TEST_F(TweenFixture, CompletingAShakeRestoresTheStart) {
    Transform& t = Make();
    t.SetLocalPosition({1, 2, 3});
    Tweens::ShakePosition(t, 1.0f, 0.5f, 20);
    Step(0.125f, 3);
    EXPECT_NE(t.localPosition(), Vec3(1, 2, 3));
    // A shake ends where it began, so completing it early must remove the current offset rather
    // than keep it.
    Tweens::Complete(t);
    EXPECT_EQ(t.localPosition(), Vec3(1, 2, 3));
}

}  // namespace
}  // namespace engine
