/*
 * Checks how a sequence places tweens, pauses and callbacks on one timeline, and what happens to
 * it when it is stepped, looped, killed or completed, or loses its target. The tests advance
 * TweenManager by hand instead of running whole frames, so the times are exact. Callbacks write to
 * one shared log, whose order shows the order of events on the timeline.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tween/TweenManager.h"
#include "support/TestWorld.h"

namespace engine {
namespace {

struct SequenceFixture : ::testing::Test {
    test::TestWorld world;
    // Needs world to be declared above it, since members are initialised in order of declaration.
    TweenManager& tweens = world.loop().GetSystem<TweenManager>();
    std::vector<std::string> log;
    Transform& Make(const char* name) { return world.Create(name)->transform(); }
    void Step(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) tweens.Update(dt, dt);
    }
    // The text is captured by value so that it outlives this call; the log is reached through the
    // fixture.
    std::function<void()> Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }
};

TEST_F(SequenceFixture, AppendRunsAfterAndJoinRunsAlongside) {
    Transform& cam = Make("cam");
    Transform& other = Make("other");
    Sequence seq = Tweens::Sequence();
    // Append starts at the current end and Join at the start of the last appended tween. The moves
    // of cam take 0 to 1 s and 1 to 1.5 s, and the joined tweens add no length.
    seq.Append(Tweens::LocalMoveX(cam, 1.0f, 1.0f).SetEase(Ease::Linear))
        .Join(Tweens::LocalRotate(cam, Vec3(45, 0, 0), 0.5f).SetEase(Ease::Linear))
        .Append(Tweens::LocalMoveX(cam, 3.0f, 0.5f).SetEase(Ease::Linear))
        .Join(Tweens::LocalMoveY(other, 2.0f, 0.5f).SetEase(Ease::Linear))
        .OnComplete(Note("done"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.5f);
    // The rotation lasts only 0.5 s, so it is already half way at 22.5 degrees while the move has
    // done a quarter.
    Step(0.25f);
    EXPECT_NEAR(cam.localPosition().x, 0.25f, 1e-5f);
    EXPECT_NEAR(cam.localEulerAngles().x, 22.5f, 1e-3f);
    EXPECT_EQ(other.localPosition().y, 0.0f);
    Step(0.25f);
    EXPECT_NEAR(cam.localEulerAngles().x, 45.0f, 1e-3f);
    Step(0.75f);  // 1.25 s: the second move and its joined partner are half way
    // Half way from 1 to 3. The second move starts where the first one ended; a start value of 0
    // taken while building would give 1.5 here.
    EXPECT_NEAR(cam.localPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(other.localPosition().y, 1.0f, 1e-5f);
    EXPECT_TRUE(log.empty());
    Step(0.25f);
    EXPECT_EQ(cam.localPosition().x, 3.0f);
    EXPECT_EQ(other.localPosition().y, 2.0f);
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceFixture, IntervalsCallbacksAndDelaysKeepTimelineOrder) {
    Transform& title = Make("title");
    title.SetLocalScale(Vec3(0));
    Sequence seq = Tweens::Sequence();
    // Timeline: start at 0, growth until 0.5, pause until 0.75, callback, delay until 1.0, shrink
    // until 1.5. InsertCallback takes an absolute time, so "inserted" runs at 0.25 although it is
    // added last.
    seq.AppendCallback(Note("start"))
        .Append(Tweens::Scale(title, 1.2f, 0.5f).SetEase(Ease::OutCubic).OnComplete(Note("grown")))
        .AppendInterval(0.25f)
        .AppendCallback(Note("after interval"))
        .Append(Tweens::Scale(title, 0.0f, 0.5f).SetDelay(0.25f).OnComplete(Note("shrunk")))
        .InsertCallback(0.25f, Note("inserted"))
        .OnComplete(Note("done"));
    Step(0.125f);
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    Step(0.125f, 3);  // 0.5 s
    EXPECT_EQ(title.localScale(), Vec3(1.2f));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "inserted", "grown"}));
    Step(0.25f);  // 0.75 s
    EXPECT_EQ(log.back(), "after interval");
    Step(0.25f);  // 1.0 s: still in the delay of the shrink
    EXPECT_EQ(title.localScale(), Vec3(1.2f));
    // Reaches 1.5 s, where the tween's own completion must run before that of the sequence.
    Step(0.5f);
    EXPECT_EQ(title.localScale(), Vec3(0));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "inserted", "grown", "after interval", "shrunk", "done"}));
}

TEST_F(SequenceFixture, OneLongFrameRunsEverythingInOrder) {
    Transform& t = Make("t");
    Sequence seq = Tweens::Sequence();
    seq.Append(Tweens::LocalMoveX(t, 1.0f, 0.25f).OnComplete(Note("a")))
        .AppendCallback(Note("b"))
        .Append(Tweens::LocalMoveX(t, 2.0f, 0.25f).OnComplete(Note("c")))
        .OnComplete(Note("done"));
    // One update crosses the whole 0.5 s timeline. Each callback still has to run once and in
    // timeline order, and the surplus time is ignored.
    Step(4.0f);
    EXPECT_EQ(t.localPosition().x, 2.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "done"}));
}

TEST_F(SequenceFixture, KillAndCompleteOfATargetActOnTheWholeSequence) {
    Transform& drop = Make("drop");
    Transform& coin = Make("coin");
    Sequence killed = Tweens::Sequence();
    killed.Append(Tweens::LocalMoveY(coin, 1.0f, 1.0f)).AppendCallback(Note("coin callback")).OnComplete(Note("coin done"));
    Sequence completed = Tweens::Sequence();
    completed.Append(Tweens::MoveY(drop, 0.4f, 0.3f))
        .Join(Tweens::Rotate(drop, Vec3(0, 90, 0), 0.3f).OnComplete(Note("rotated")))
        .AppendCallback(Note("drop callback"))
        .OnComplete(Note("drop done"));
    Step(0.125f);
    // The result counts the sequence as one, even for drop, which has two tweens in it.
    EXPECT_EQ(Tweens::Kill(coin), 1);
    // Completing plays out what is left of the timeline, callbacks included, and runs the
    // sequence's own completion last.
    EXPECT_EQ(Tweens::Complete(drop), 1);
    EXPECT_EQ(drop.position().y, 0.4f);
    EXPECT_NEAR(drop.eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(log, (std::vector<std::string>{"rotated", "drop callback", "drop done"}));
    // Two more seconds, longer than either sequence, to show that nothing runs late or twice.
    Step(0.5f, 4);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_FALSE(killed.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceFixture, DestroyedTargetEndsTheSequenceQuietly) {
    SceneObject* enemy = world.Create("enemy");
    Sequence seq = Tweens::Sequence();
    seq.Append(Tweens::MoveY(enemy->transform(), -1.0f, 0.8f)).AppendCallback(Note("hide")).OnComplete(Note("done"));
    Step(0.25f);
    Destroy(enemy);
    // Two seconds go well past the 0.8 s move, so a sequence that was still alive would have
    // logged "hide" and "done".
    Step(0.25f, 8);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceFixture, LoopingSequenceRewindsAndRepeatsItsCallbacks) {
    Transform& t = Make("t");
    Sequence seq = Tweens::Sequence();
    seq.Append(Tweens::LocalMoveX(t, 1.0f, 0.5f).SetEase(Ease::Linear)).AppendCallback(Note("lap")).SetLoops(3).OnComplete(Note("done"));
    Step(0.25f, 3);  // 0.75 s: second lap, half way
    // The second lap can only be at 0.5 if x was put back to 0 first; without the rewind it would
    // run from 1 to 1.
    EXPECT_NEAR(t.localPosition().x, 0.5f, 1e-5f);
    EXPECT_EQ(log, (std::vector<std::string>{"lap"}));
    // 1.5 s in total ends the third lap. The callback runs once per lap, the completion once after
    // the last.
    Step(0.25f, 3);
    EXPECT_EQ(t.localPosition().x, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"lap", "lap", "lap", "done"}));
}

TEST_F(SequenceFixture, SceneLoadKillsTweensOfObjectsThatDoNotSurvive) {
    SceneObject* keep = world.Create("keep");
    keep->SetPersistent(true);
    Transform& gone = Make("gone");
    Tweens::LocalMoveX(keep->transform(), 1.0f, 1.0f);
    Tweens::LocalMoveX(gone, 1.0f, 1.0f).OnComplete(Note("gone done"));
    // Has no target object that could decide whether it survives the scene change; the empty log
    // below shows that it is dropped too.
    Sequence callbacksOnly = Tweens::Sequence();
    callbacksOnly.AppendInterval(0.5f).AppendCallback(Note("stale callback"));
    // Called directly in place of a real scene load. Only the tween of the persistent object may
    // go on, and killed ones run no completion.
    tweens.BeforeSceneUnload();
    Step(1.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(keep->transform().localPosition().x, 1.0f);
}

}  // namespace
}  // namespace engine
