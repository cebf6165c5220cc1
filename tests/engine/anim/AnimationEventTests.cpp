/*
 * Checks when clip events fire, in what order, and on which components, and what a state change or
 * cross-fade does to them. Each test builds a controller from JSON, advances the animator by hand
 * and compares the shared log with the calls it expects. The receivers' methods are registered in
 * AnimatorTests.cpp, which these tests therefore need in the same program.
 */
#include "AnimTestSupport.h"

namespace engine::test {
namespace {

// Builds a controller with the single state S. The events text is pasted between the brackets as
// it is, so it must be a comma-separated list of JSON objects, and an empty text gives an empty
// list.
std::string ClipController(float duration, bool loop, const std::string& events) {
    return R"({"states": [{"name": "S", "loop": )" + std::string(loop ? "true" : "false") +
           R"(, "clip": {"duration": )" + std::to_string(duration) + R"(, "events": [)" + events + "]}}]}";
}

struct PassCase {
    const char* name;
    bool loop;
    float eventTime;
    float dt;
    int frames;
    int expected;
};

// Steps are exact binary fractions, so landing on a boundary is not blurred by rounding. With
// frames longer than the clip, two of 2.5 s cover 5 s and pass 0.5, 1.5, 2.5, 3.5 and 4.5: five
// calls, although 2.5 is both the end of one frame and the start of the next. Ten frames of 0.25 s
// meet pass starts at 0, 1 and 2; four of 0.75 s meet pass ends at 1, 2 and 3.
TEST_F(AnimFixture, EventFiresExactlyOncePerPass) {
    // A one-second clip.
    const PassCase cases[] = {
        {"small steps", false, 0.25f, 1.0f / 64, 64, 1},
        {"one frame jumps over it", false, 0.25f, 0.5f, 1, 1},
        {"frame lands exactly on it", false, 0.25f, 0.125f, 4, 1},
        {"at the start", false, 0.0f, 0.125f, 8, 1},
        {"at the very end, then held there", false, 1.0f, 0.125f, 20, 1},
        {"end reached by one long frame", false, 1.0f, 3.0f, 2, 1},
        {"looping, small steps", true, 0.9f, 1.0f / 64, 64 * 3 + 32, 3},
        {"looping, frames longer than the clip", true, 0.5f, 2.5f, 2, 5},
        {"looping, at the start of every pass", true, 0.0f, 0.25f, 10, 3},
        {"looping, at the end of every pass", true, 1.0f, 0.75f, 4, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Animators of earlier cases stay in the world, but they are not advanced again, so
        // clearing the log is enough to separate the cases.
        AnimLog().clear();
        Animator& a = MakeAnimator(
            ClipController(1.0f, c.loop, R"({"time": )" + std::to_string(c.eventTime) + R"(, "function": "Hit"})"));
        Step(a, c.dt, c.frames);
        EXPECT_EQ(Count("Hit@model"), c.expected);
    }
}

TEST_F(AnimFixture, EventsOfOnePassFireInTimeOrderWithTheirArguments) {
    Animator& a = MakeAnimator(ClipController(1.0f, false,
                                              R"({"time": 0.6, "function": "Step", "int": 2},
                                                 {"time": 0.2, "function": "Step", "int": 1},
                                                 {"time": 0.9, "function": "SlashEnd"})"));
    // One step longer than the clip passes all three events at once, so their order comes from
    // their times and not from the order in the JSON or from separate frames.
    Step(a, 2.0f);
    EXPECT_EQ(AnimLog(), (std::vector<std::string>{"Step1", "Step2", "SlashEnd"}));
}

TEST_F(AnimFixture, EventReachesEveryComponentOfTheObjectThatRegistersIt) {
    Animator& a = MakeAnimator(ClipController(1.0f, false, R"({"time": 0.5, "function": "Hit"})"), "enemy");
    // Added after the Animator and the first recorder, and expected second in the log.
    a.gameObject().AddComponent<OtherRecorder>();
    SceneObject* child = world.Create("child", &a.transform());
    child->AddComponent<EventRecorder>();  // not on the animator's object: not called
    Step(a, 0.75f);
    EXPECT_EQ(AnimLog(), (std::vector<std::string>{"Hit@enemy", "OtherHit"}));
}

TEST_F(AnimFixture, EventWithoutReceiverIsReportedOnce) {
    Animator& a = MakeAnimator(ClipController(0.5f, true, R"({"time": 0.1, "function": "Nobody"})"));
    const int warnings = Log::WarningCount();
    // Eight steps of 0.25 s make 2 s, four passes of the 0.5 s clip, so the event comes up four
    // times for a single warning.
    Step(a, 0.25f, 8);
    EXPECT_EQ(Log::WarningCount(), warnings + 1);
}

TEST_F(AnimFixture, EventsStopWhenTheyChangeTheState) {
    // A trigger set between frames swaps A for B before A reaches its later event.
    Animator& a = MakeAnimator(R"({
      "parameters": [{"name": "Hurt", "type": "trigger"}],
      "states": [{"name": "A", "clip": {"duration": 1, "events": [{"time": 0.25, "function": "Begin"},
                                                                   {"time": 0.5, "function": "End"}]}},
                 {"name": "B", "clip": {"duration": 1, "events": [{"time": 0.1, "function": "SlashEnd"}]}}],
      "transitions": [{"from": "*", "to": "B", "conditions": ["Hurt"]}]
    })");
    // A stands at 0.375, past Begin at 0.25 but short of End at 0.5.
    Step(a, 0.375f);
    a.SetTrigger("Hurt");
    // Staying in A would have reached 0.75 and fired End. B gets the step instead and passes its
    // event at 0.1.
    Step(a, 0.375f);  // B entered before A's later events could fire
    EXPECT_TRUE(a.IsInState("B"));
    EXPECT_EQ(AnimLog(), (std::vector<std::string>{"Begin", "SlashEnd"}));
}

TEST_F(AnimFixture, CrossFadeKeepsTheOldStatePlayingUntilItEnds) {
    Animator& a = MakeAnimator(R"({
      "parameters": [{"name": "Go", "type": "trigger"}],
      "states": [{"name": "A", "clip": {"duration": 1, "loop": true, "events": [{"time": 0.3, "function": "Begin"}],
                   "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 0], [1, 0]]}]}},
                 {"name": "B", "clip": {"duration": 1, "loop": true,
                   "curves": [{"path": "", "property": "localPosition.x", "keys": [[0, 10], [1, 10]]}]}}],
      "transitions": [{"from": "A", "to": "B", "conditions": ["Go"], "duration": 0.5}]
    })");
    Step(a, 0.125f);
    a.SetTrigger("Go");
    // Half of the 0.5 s fade. Both curves are constant, so x shows the blend weight alone: half of
    // 0 and half of 10 give 5. A meanwhile runs from 0.125 to 0.375. IsInState already names the
    // target during the fade.
    Step(a, 0.25f);
    EXPECT_TRUE(a.IsInState("B"));
    EXPECT_TRUE(a.IsInTransition());
    EXPECT_EQ(Count("Begin"), 1);  // the old state still raised its event at 0.3
    EXPECT_NEAR(a.transform().localPosition().x, 5.0f, 1e-4f);
    // Completes the fade, after which A has no share left and x is exactly 10.
    Step(a, 0.25f);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.transform().localPosition().x, 10.0f);
}

}  // namespace
}  // namespace engine::test
