/*
 * Supplies a world, recording components and small helpers for tests that drive an Animator and
 * then read what happened from one shared log. The fixture empties the log, MakeAnimator puts a
 * recorder and an Animator with a parsed controller on a new object, and Step advances that
 * animator directly, without running world frames. Event methods and probe fields are reached by
 * name from JSON, so the component registrations must be linked into the same test program.
 */
#pragma once
// Receivers and behaviours for animator tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/anim/StateBehaviour.h"
#include "support/TestWorld.h"

namespace engine::test {

/// Shared log of what animation events and behaviours did, in order.
inline std::vector<std::string>& AnimLog() {
    // Static inside an inline function, so all test sources that include this header share one
    // log.
    static std::vector<std::string> log;
    return log;
}

class EventRecorder : public Component {
    ENGINE_COMPONENT(EventRecorder, Component)
public:
    void Hit() { AnimLog().push_back("Hit@" + gameObject().name()); }
    void SlashEnd() { AnimLog().push_back("SlashEnd"); }
    void Step(int n) { AnimLog().push_back("Step" + std::to_string(n)); }
    void Begin() { AnimLog().push_back("Begin"); }
    void End() { AnimLog().push_back("End"); }
};

class OtherRecorder : public Component {
    ENGINE_COMPONENT(OtherRecorder, Component)
public:
    void Hit() { AnimLog().push_back("OtherHit"); }
};

/// Picks nothing at random: records the entry and sets `trigger` when it is not empty.
class EntryProbe : public StateBehaviour {
    ENGINE_COMPONENT(EntryProbe, StateBehaviour)
public:
    std::string label;
    std::string trigger;
    void OnStateEnter(Animator& a) override {
        AnimLog().push_back("enter " + label);
        // Set during the entry itself, so a transition waiting for this trigger can follow within
        // the same Advance.
        if (!trigger.empty()) a.SetTrigger(trigger);
    }
};

inline std::shared_ptr<const AnimatorController> ParseController(const std::string& json) {
    Result<std::shared_ptr<const AnimatorController>> c = AnimatorController::Parse(Json::parse(json), "test.json");
    EXPECT_TRUE(c) << c.Message();
    return c ? *c : nullptr;
}

struct AnimFixture : ::testing::Test {
    TestWorld world;
    // The log outlives a test, so entries from the previous one must be dropped here.
    AnimFixture() { AnimLog().clear(); }
    Animator& MakeAnimator(const std::string& json, const char* name = "model") {
        SceneObject* o = world.Create(name);
        o->AddComponent<EventRecorder>();
        auto* a = o->AddComponent<Animator>();
        a->SetController(ParseController(json));
        return *a;
    }
    static void Step(Animator& a, float dt, int times = 1) {
        for (int i = 0; i < times; ++i) a.Advance(dt);
    }
    // Counts exact matches, so Hit has to be asked for with its object name, as "Hit@model".
    static int Count(const std::string& what) {
        int n = 0;
        for (const auto& s : AnimLog()) n += s == what;
        return n;
    }
};

}  // namespace engine::test
