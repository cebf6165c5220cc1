/*
 * Plays small JSON controllers and clips through Animator and LegacyAnimation and checks the
 * state, parameters, bone poses and logged calls that result. The registrations come first because
 * the JSON refers to component methods and fields by name: clip events by method, state behaviours
 * by type and field. Most tests move time by hand with steps such as 0.125 s, so that exit times
 * and curve values can be worked out exactly; a few let the test world run frames instead. Parsing
 * errors and loading from a temporary resource folder are covered near the end.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/ProcessTag.h"
#include "engine/anim/LegacyAnimation.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "AnimTestSupport.h"

namespace engine::test {

// The strings are what a clip's "function" is matched against, so renaming one here breaks the
// clips that use it even though the C++ still compiles.
ENGINE_REGISTER_COMPONENT(EventRecorder) {
    b.Method("Hit", &EventRecorder::Hit);
    b.Method("SlashEnd", &EventRecorder::SlashEnd);
    b.Method("Step", &EventRecorder::Step);
    b.Method("Begin", &EventRecorder::Begin);
    b.Method("End", &EventRecorder::End);
}
ENGINE_REGISTER_COMPONENT(OtherRecorder) { b.Method("Hit", &OtherRecorder::Hit); }
// These two names are the keys a controller may set on an EntryProbe behaviour. A key that is not
// registered makes the whole controller fail to parse, as the "lable" case below checks.
ENGINE_REGISTER_COMPONENT(EntryProbe) {
    b.Field("label", &EntryProbe::label);
    b.Field("trigger", &EntryProbe::trigger);
}

namespace {

// Shared by several tests, so a change to a duration or an exit time shifts the numbers they
// expect. Idle is listed first and is the state an animator starts in. A condition given as a bare
// string asks for the parameter to be set, and "*" as the source stands for any state.
const char* kPlayer = R"({
  "parameters": [{"name": "Walk", "type": "bool"}, {"name": "Slash", "type": "trigger"},
                 {"name": "Die", "type": "trigger"}, {"name": "Go", "type": "trigger"},
                 {"name": "speed", "type": "float", "default": 0}, {"name": "combo", "type": "int"}],
  "states": [
    {"name": "Idle", "clip": {"duration": 1, "loop": true}},
    {"name": "Walk", "clip": {"duration": 1, "loop": true}},
    {"name": "Slash", "clip": {"duration": 0.5}},
    {"name": "Run", "clip": {"duration": 1, "loop": true}},
    {"name": "Die", "clip": {"duration": 1}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Walk", "conditions": ["Walk"]},
    {"from": "Walk", "to": "Idle", "conditions": [{"param": "Walk", "mode": "ifNot"}]},
    {"from": "Idle", "to": "Slash", "conditions": ["Slash"], "hasExitTime": true, "exitTime": 0.5},
    {"from": "Slash", "to": "Idle", "hasExitTime": true, "exitTime": 1},
    {"from": "Walk", "to": "Run", "conditions": ["Go", {"param": "speed", "mode": "greater", "value": 2}]},
    {"from": "Run", "to": "Idle", "conditions": [{"param": "combo", "mode": "equals", "value": 3}]},
    {"from": "*", "to": "Die", "conditions": ["Die"]}
  ]
})";

TEST_F(AnimFixture, TriggerStaysSetUntilATransitionConsumesIt) {
    Animator& a = MakeAnimator(kPlayer);
    Step(a, 0.125f);
    EXPECT_TRUE(a.IsInState("Idle"));
    // "Go" is only tested from Walk: it waits through Idle.
    a.SetTrigger("Go");
    // Half a second in Idle, whose own transitions do not mention "Go": time passing alone must
    // not clear the trigger.
    Step(a, 0.125f, 4);
    EXPECT_TRUE(a.GetTrigger("Go"));
    a.SetBool("Walk", true);
    Step(a, 0.125f);
    EXPECT_TRUE(a.IsInState("Walk"));
    EXPECT_TRUE(a.GetTrigger("Go"));  // its transition also needs speed > 2
    // Both conditions now hold, "Go" since the Idle phase and speed with 3 > 2. The trigger is
    // cleared when the transition is taken, not when one of its conditions is merely tested.
    a.SetFloat("speed", 3);
    Step(a, 0.125f);
    EXPECT_TRUE(a.IsInState("Run"));
    EXPECT_FALSE(a.GetTrigger("Go"));
    // Walk is still true here, so on arrival in Idle the transition to Walk already has its
    // condition. The step is nevertheless expected to end in Idle.
    a.SetInteger("combo", 3);
    Step(a, 0.125f);
    EXPECT_TRUE(a.IsInState("Idle"));
    a.ResetTrigger("Go");
    EXPECT_FALSE(a.GetTrigger("Go"));
}

TEST_F(AnimFixture, ExitTimeWaitsForItsPointAndHandsOverTheRestOfTheFrame) {
    Animator& a = MakeAnimator(kPlayer);
    Step(a, 0.125f);  // Idle at 0.125
    a.SetTrigger("Slash");
    Step(a, 0.125f, 2);  // 0.375: exit time 0.5 not reached
    EXPECT_TRUE(a.IsInState("Idle"));
    // A trigger set ahead of the exit time has to wait for it: clearing it at 0.375 would lose the
    // slash.
    EXPECT_TRUE(a.GetTrigger("Slash"));
    Step(a, 0.25f);  // crosses 0.5: Slash gets the last 0.125 s of the frame
    EXPECT_TRUE(a.IsInState("Slash"));
    EXPECT_FALSE(a.GetTrigger("Slash"));
    // Idle goes from 0.375 to 0.625 and leaves at 0.5, so 0.125 s is left for Slash; over its 0.5
    // s length that is 0.25.
    EXPECT_NEAR(a.normalizedTime(), 0.25f, 1e-5f);
    Step(a, 0.5f);  // Slash ends 0.375 s later and goes back to Idle by exit time alone
    EXPECT_TRUE(a.IsInState("Idle"));
    // Slash stood at 0.125 s and needed 0.375 s more, so 0.5 - 0.375 = 0.125 s goes to Idle, whose
    // clip lasts 1 s.
    EXPECT_NEAR(a.normalizedTime(), 0.125f, 1e-5f);
}

TEST_F(AnimFixture, AnyStateTransitionLeavesEveryStateButDoesNotReenterItself) {
    for (const char* from : {"Idle", "Walk", "Slash", "Run"}) {
        SCOPED_TRACE(from);
        Animator& a = MakeAnimator(kPlayer);
        // Walk has to agree with the state under test: true in Idle, or false in Walk, would let
        // an ordinary transition move the animator away before Die is triggered.
        a.SetBool("Walk", std::string(from) == "Walk");
        a.Play(from);
        // One sixteenth of a second keeps Slash at 0.125 of its length, well short of the exit
        // time that would return it to Idle.
        Step(a, 0.0625f);
        EXPECT_TRUE(a.IsInState(from));
        a.SetTrigger("Die");
        Step(a, 0.0625f);
        EXPECT_TRUE(a.IsInState("Die"));
        // A restart followed by a step of the same length could not get beyond this time, so the
        // strict comparison below tells carrying on from starting again.
        const float t = a.normalizedTime();
        a.SetTrigger("Die");
        Step(a, 0.0625f);
        EXPECT_TRUE(a.IsInState("Die"));
        EXPECT_GT(a.normalizedTime(), t);  // not restarted
    }
}

TEST_F(AnimFixture, AnyStateTransitionMayReenterItsTargetWhenAllowed) {
    Animator& a = MakeAnimator(R"({
      "parameters": [{"name": "Hit", "type": "trigger"}, {"name": "Stunned", "type": "bool"}],
      "states": [{"name": "Idle", "clip": {"duration": 1, "loop": true}},
                 {"name": "Hit", "clip": {"duration": 0.5},
                  "behaviours": [{"type": "EntryProbe", "label": "hit"}]},
                 {"name": "Stun", "clip": {"duration": 1, "loop": true},
                  "behaviours": [{"type": "EntryProbe", "label": "stun"}]}],
      "transitions": [{"from": "*", "to": "Hit", "conditions": ["Hit"], "canTransitionToSelf": true},
                      {"from": "*", "to": "Stun", "conditions": ["Stunned"]}]
    })");
    Step(a, 0.125f);
    // The first entry comes from Idle, the second from Hit itself, which "canTransitionToSelf"
    // permits. Without that flag the count would stay at 1.
    a.SetTrigger("Hit");
    Step(a, 0.125f);
    a.SetTrigger("Hit");
    Step(a, 0.125f);
    EXPECT_EQ(Count("enter hit"), 2);
    // The transition to Stun lacks the flag. If re-entry were the default, the ten steps with the
    // bool held true would each enter Stun again.
    a.SetBool("Stunned", true);  // a bool that stays true enters once
    Step(a, 0.125f, 10);
    EXPECT_EQ(Count("enter stun"), 1);
}

TEST_F(AnimFixture, StateBehavioursReceiveEveryEntryWithTheirFields) {
    Animator& a = MakeAnimator(R"({
      "parameters": [{"name": "Walk", "type": "bool"}, {"name": "IdleB", "type": "trigger"}],
      "states": [{"name": "Idle", "clip": {"duration": 1, "loop": true},
                  "behaviours": [{"type": "EntryProbe", "label": "idle", "trigger": "IdleB"}]},
                 {"name": "IdleB", "clip": {"duration": 0.25},
                  "behaviours": [{"type": "EntryProbe", "label": "variant"}]},
                 {"name": "Walk", "clip": {"duration": 1, "loop": true}}],
      "transitions": [{"from": "*", "to": "Idle", "conditions": [{"param": "Walk", "mode": "ifNot"}]},
                      {"from": "Idle", "to": "IdleB", "conditions": ["IdleB"]},
                      {"from": "IdleB", "to": "Walk", "hasExitTime": true, "exitTime": 1},
                      {"from": "Idle", "to": "Walk", "conditions": ["Walk"]}]
    })");
    EXPECT_TRUE(a.IsInState("Idle"));  // the entry state before the first update
    // Set before the first step because the any-state transition to Idle fires while Walk is
    // false, and would pull the animator back out of IdleB.
    a.SetBool("Walk", true);
    Step(a, 0.125f);  // entry runs the behaviour, which picks the variant
    // With the trigger set on entry and Walk true, both transitions out of Idle are open. The one
    // to IdleB is listed first and wins, so the order of the list matters.
    EXPECT_TRUE(a.IsInState("IdleB"));
    EXPECT_EQ(AnimLog(), (std::vector<std::string>{"enter idle", "enter variant"}));
    Step(a, 0.25f);
    EXPECT_TRUE(a.IsInState("Walk"));
    // Dropping Walk opens the any-state transition again, which runs Idle's behaviour a second
    // time. That must reuse the component already there, as the count of probes below shows.
    a.SetBool("Walk", false);
    Step(a, 0.125f);
    EXPECT_EQ(Count("enter idle"), 2);
    // One behaviour per listing, living on the animator's object.
    std::vector<EntryProbe*> probes;
    a.gameObject().GetComponents(probes);
    EXPECT_EQ(probes.size(), 2u);
}

TEST_F(AnimFixture, CurvesMoveNamedDescendants) {
    SceneObject* root = world.Create("beast");
    SceneObject* arm = world.Create("arm", &root->transform());
    SceneObject* hand = world.Create("hand", &arm->transform());
    hand->transform().SetLocalPosition({5, 6, 7});
    auto* a = root->AddComponent<Animator>();
    // An empty path means the animator's own object, and a path that finds no descendant must
    // leave the other curves working. A property ending in an axis drives that axis alone.
    a->SetController(ParseController(R"({
      "states": [{"name": "Swing", "loop": true, "clip": {"duration": 1, "curves": [
        {"path": "arm/hand", "property": "localEulerAngles", "keys": [[0, 0, 0, 0], [0.5, 0, 0, -60], [1, 0, 0, 0]]},
        {"path": "arm/hand", "property": "localPosition.y", "keys": [[0.25, 1], [0.75, 2]]},
        {"path": "", "property": "localScale", "keys": [[0, 1, 1, 1], [1, 2, 2, 2]]},
        {"path": "missing/child", "property": "localScale", "keys": [[0, 1, 1, 1]]}]}}]
    })"));
    a->Advance(0.25f);
    // Halfway to the key at 0.5 the angle is -30, which reads back as 330. At the same moment y is
    // on its first key, 1, while x and z keep the 5 and 7 set above.
    EXPECT_NEAR(hand->transform().localEulerAngles().z, 330.0f, 1e-3f);
    EXPECT_EQ(hand->transform().localPosition(), Vec3(5, 1, 7));
    EXPECT_NEAR(root->transform().localScale().x, 1.25f, 1e-5f);
    a->Advance(0.25f);
    EXPECT_NEAR(hand->transform().localEulerAngles().z, 300.0f, 1e-3f);
    EXPECT_NEAR(hand->transform().localPosition().y, 1.5f, 1e-5f);
    // The time reaches 1.125 and wraps to 0.125. That lies before the first key of the y curve, so
    // y holds that key's value, 1, instead of being extrapolated to 0.75.
    a->Advance(0.625f);  // wraps to 0.125
    EXPECT_NEAR(hand->transform().localPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(root->transform().localScale().x, 1.125f, 1e-5f);
}

TEST_F(AnimFixture, OneAxisCurvesKeepTheOtherAnglesAndHeldPosesComeBackAfterOtherWrites) {
    SceneObject* root = world.Create("monkey");
    SceneObject* arm = world.Create("arm", &root->transform());
    SceneObject* head = world.Create("head", &root->transform());
    arm->transform().SetLocalEulerAngles({20, 30, 0});
    auto* a = root->AddComponent<Animator>();
    a->SetController(ParseController(R"({
      "states": [{"name": "Run", "loop": true, "clip": {"duration": 1, "curves": [
        {"path": "arm", "property": "localEulerAngles.z", "keys": [[0, 0], [1, 40]]},
        {"path": "head", "property": "localEulerAngles", "keys": [[0, 0, 90, 0], [1, 0, 90, 0]]}]}}]
    })"));
    // Each quarter second adds a quarter of the 40 degrees, so z is 10, 20 and 30. Three frames
    // stop at 0.75, before the loop would wrap.
    for (int frame = 1; frame <= 3; ++frame) {
        a->Advance(0.25f);
        const Vec3 e = arm->transform().localEulerAngles();
        EXPECT_NEAR(e.x, 20.0f, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(e.y, 30.0f, 1e-3f) << "frame " << frame;
        EXPECT_NEAR(e.z, 10.0f * frame, 1e-3f) << "frame " << frame;
        // Game code turning the head between frames does not keep the held pose from coming back.
        EXPECT_EQ(head->transform().localRotation(), glm::normalize(QuatFromEuler({0, 90, 0})));
        head->transform().SetLocalEulerAngles({0, 10, 0});
    }
}

// Rotations are compared by the angle between them, since different Euler triples can describe the
// same rotation. The arm turns 4 degrees a frame and passes -90 at frame 23. The tail has separate
// x and z curves that must add up to one rotation, (10, 0, 25) at frame 20.
TEST_F(AnimFixture, OneAxisCurvesSwingPastAQuarterTurnAndShareABone) {
    // Read back from the rotation, a pitch past 90 degrees comes out as another triple of angles; a
    // curve that set its one angle in that triple would turn the arm back the other way.
    SceneObject* root = world.Create("monkey");
    SceneObject* arm = world.Create("arm", &root->transform());
    SceneObject* tail = world.Create("tail", &root->transform());
    auto* a = root->AddComponent<Animator>();
    a->SetController(ParseController(R"({
      "states": [{"name": "Throw", "clip": {"duration": 1, "curves": [
        {"path": "arm", "property": "localEulerAngles.x", "keys": [[0, 0], [1, -160]]},
        {"path": "tail", "property": "localEulerAngles.x", "keys": [[0, 10], [1, 10]]},
        {"path": "tail", "property": "localEulerAngles.z", "keys": [[0, 0], [1, 50]]}]}}]
    })"));
    constexpr int kFrames = 40;
    for (int frame = 1; frame <= kFrames; ++frame) {
        a->Advance(1.0f / kFrames);
        const float f = static_cast<float>(frame) / kFrames;
        EXPECT_LT(AngleBetween(arm->transform().localRotation(), QuatFromEuler({-160 * f, 0, 0})), 0.1f)
            << "frame " << frame;
        EXPECT_LT(AngleBetween(tail->transform().localRotation(), QuatFromEuler({10, 0, 50 * f})), 0.1f)
            << "frame " << frame;
    }
}

TEST_F(AnimFixture, RunsInTheFrameAndStartsOverWhenEnabledAgain) {
    Animator& a = MakeAnimator(kPlayer);
    a.SetBool("Walk", true);
    // Nothing calls Step in this test: the world's own frame update has to advance the animator.
    world.Frames(3);
    EXPECT_TRUE(a.IsInState("Walk"));
    EXPECT_GT(a.normalizedTime(), 0.0f);
    a.SetEnabled(false);
    world.Frames(3);
    a.SetEnabled(true);
    // Checked before another frame runs, so the parameters must already be back at their defaults
    // by the time the component is enabled again.
    EXPECT_FALSE(a.GetBool("Walk"));
    world.Frames(1);
    EXPECT_TRUE(a.IsInState("Idle"));
    // One frame after the restart; Idle's clip lasts 1 s, so normalized time equals seconds.
    EXPECT_NEAR(a.normalizedTime(), world.frameTime(), 1e-5f);
}

TEST_F(AnimFixture, UnknownParametersAndStatesAreLoggedAndIgnored) {
    Animator& a = MakeAnimator(kPlayer);
    const int warnings = Log::WarningCount();
    a.SetTrigger("Nope");
    a.SetBool("Slash", true);  // a trigger is not a bool
    a.Play("Nowhere");
    Step(a, 0.125f);
    EXPECT_TRUE(a.IsInState("Idle"));
    EXPECT_FALSE(a.GetTrigger("Slash"));
    // One warning for each of the three bad calls, and none from the step. The counter is shared,
    // hence the comparison with its earlier value.
    EXPECT_EQ(Log::WarningCount(), warnings + 3);
}

// ---- loading ---------------------------------------------------------------------------------

TEST(AnimatorController, ReportsTheFileAndFieldOfABadController) {
    struct Case {
        const char* json;
        const char* expected;
    };
    // Each controller holds a single mistake, and the expected text starts with the path to it.
    // Leaving out "mode" means "if", which a float cannot satisfy. EventRecorder is a registered
    // component and is still refused, because a behaviour has to be of a state behaviour type.
    const Case cases[] = {
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "hasExitTime": true}]})",
         "test.json: transitions[0].to: no state \"B\""},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": ["x"]}]})",
         "test.json: transitions[0].conditions[0]: no parameter \"x\""},
        {R"({"parameters": [{"name": "f", "type": "float"}], "states": [{"name": "A"}],
             "transitions": [{"from": "A", "to": "A", "conditions": [{"param": "f"}]}]})",
         "test.json: transitions[0].conditions[0].mode: \"if\" does not fit the parameter \"f\""},
        {R"({"states": [{"name": "A", "clip": {"duration": 1, "events": [{"time": 0.5}]}}]})",
         "test.json: states[0].clip.events[0].function: expected a method name"},
        {R"({"states": [{"name": "A", "clip": {"curves": [{"property": "position", "keys": [[0, 1, 1, 1]]}]}}]})",
         "test.json: states[0].clip.curves[0].property"},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "EventRecorder"}]}]})",
         "test.json: states[0].behaviours[0].type: \"EventRecorder\" is not a state behaviour"},
        {R"({"states": [{"name": "A", "behaviours": [{"type": "EntryProbe", "lable": "x"}]}]})",
         "test.json: states[0].behaviours[0].lable: unknown field of EntryProbe"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
         "test.json: transitions[0]: a transition needs conditions or an exit time"},
        {R"({"states": []})", "test.json: states: expected a list of states"},
    };
    for (const auto& c : cases) {
        // "test.json" is just the name put in front of messages; the JSON comes from the string
        // and no such file is read.
        const Result<std::shared_ptr<const AnimatorController>> parsed =
            AnimatorController::Parse(Json::parse(c.json), "test.json");
        EXPECT_FALSE(parsed) << c.json;
        const std::string error = parsed.Message();
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
}

TEST_F(AnimFixture, LoadsControllerAndClipsFromResources) {
    namespace fs = std::filesystem;
    // The process tag keeps test processes running at the same time from sharing, and deleting,
    // one folder.
    const fs::path root = fs::temp_directory_path() / ("anim_res_" + test_support::ProcessTag());
    fs::create_directories(root / "resources" / "Anim");
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything loads it.
    std::ofstream(root / "resources" / "Anim" / "Chop.json")
        << R"({"duration": 0.5, "loop": true, "events": [{"time": 0.25, "function": "Hit"}]})";
    std::ofstream(root / "resources" / "Anim" / "Lumber.json")
        << R"({"states": [{"name": "Chop", "clip": "Anim/Chop"}]})";
    // The root and the cache are global to the process. The cache is cleared after each change of
    // root so that assets loaded under one are not handed out under the other.
    const std::string oldRoot = Resources::Root();
    Resources::SetRoot(root.string());
    Resources::ClearCache();

    SceneObject* o = world.Create("lumber");
    o->AddComponent<EventRecorder>();
    auto* a = o->AddComponent<Animator>();
    // Resource names leave out the "resources" folder and the extension: this one is
    // resources/Anim/Lumber.json under the root, which in turn names its clip as "Anim/Chop".
    a->controller = "Anim/Lumber";
    ASSERT_TRUE(a->EnsureLoaded());
    ASSERT_TRUE(a->controllerAsset()->states[0].clip);
    EXPECT_TRUE(a->controllerAsset()->states[0].loop);  // from the clip
    // One second covers the 0.5 s loop twice, so the event at 0.25 fires at 0.25 and 0.75.
    a->Advance(1.0f);
    EXPECT_EQ(Count("Hit@lumber"), 2);

    auto* broken = world.Create("broken")->AddComponent<Animator>();
    broken->controller = "Anim/Missing";
    const int errors = Log::ErrorCount();
    // The failure is remembered: neither advancing nor asking again may log a second error, or a
    // broken asset would fill the log frame after frame.
    EXPECT_FALSE(broken->EnsureLoaded());
    broken->Advance(0.1f);
    EXPECT_FALSE(broken->EnsureLoaded());
    EXPECT_EQ(Log::ErrorCount(), errors + 1);  // reported once

    Resources::SetRoot(oldRoot);
    Resources::ClearCache();
    fs::remove_all(root);
}

TEST_F(AnimFixture, LegacyAnimationLoopsItsClipWithEvents) {
    SceneObject* crow = world.Create("crow", nullptr, false);  // built inactive, as a loaded template is
    SceneObject* wing = world.Create("wing", &crow->transform());
    crow->AddComponent<EventRecorder>();
    auto* anim = crow->AddComponent<LegacyAnimation>();
    // Set while the object is still inactive, so that activating it below does not start the clip.
    anim->playAutomatically = false;
    // The clip has no "loop" key; the repeated passes counted below come from LegacyAnimation
    // itself.
    anim->SetClip(*AnimationClip::Parse(Json::parse(R"({"duration": 0.5, "events": [{"time": 0, "function": "Begin"}],
        "curves": [{"path": "wing", "property": "localEulerAngles.z", "keys": [[0, 0], [0.25, 40], [0.5, 0]]}]})"),
                                        "wing.json"));
    crow->SetActive(true);
    world.Frames(5);
    EXPECT_TRUE(AnimLog().empty());  // waits for Play
    anim->Play();
    world.Simulate(1.2);
    EXPECT_EQ(Count("Begin"), 3);  // passes starting at 0, 0.5 and 1.0
    anim->Stop();
    // Playback stops about 0.2 s into the third pass, with the wing near 32 degrees. Since that is
    // well away from 0, a Stop followed by a return to the rest pose would show up in the
    // comparison.
    const Vec3 still = wing->transform().localEulerAngles();
    world.Frames(5);
    EXPECT_EQ(wing->transform().localEulerAngles(), still);
}

}  // namespace
}  // namespace engine::test
