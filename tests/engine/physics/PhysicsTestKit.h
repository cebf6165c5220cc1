/*
 * Gives physics tests a world of their own, plus components that watch or steer it. A test built
 * on the fixture sets up objects with the helpers and runs frames through world. It then reads
 * what TriggerLog noted, or lets a StepHook callback act inside the physics step.
 */
#pragma once
// Small builders and a trigger recorder shared by the physics tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "support/TestWorld.h"

namespace engine::test {

/// Records every trigger hook its object receives; checks that nothing it is handed is already gone.
class TriggerLog : public Component {
    ENGINE_COMPONENT(TriggerLog, Component)
public:
    struct Event {
        char type;  // 'E'nter, 'S'tay, 'X' exit
        std::string other;
        int64_t frame;
    };
    std::vector<Event> events;
    // Runs after the event is stored, so a callback that reads the log finds its own event there.
    std::function<void(TriggerLog&, char, Collider&)> onEvent;

    void OnTriggerEnter(Collider& o) override { Record('E', o); }
    void OnTriggerStay(Collider& o) override { Record('S', o); }
    void OnTriggerExit(Collider& o) override { Record('X', o); }

    /// Events of one frame with one partner, as a string ("E", "S", "" ...).
    std::string At(int64_t frame, const std::string& other) const {
        // Letters keep their order of arrival, so an enter and an exit within one frame read "EX".
        std::string s;
        for (const auto& e : events)
            if (e.frame == frame && e.other == other) s += e.type;
        return s;
    }
    std::string All(const std::string& other) const {
        std::string s;
        for (const auto& e : events)
            if (e.other == other) s += e.type;
        return s;
    }

private:
    // The checks do not stop the test, so an event with a dead partner is reported and still
    // recorded. The partner's name is kept as a string, which leaves the log readable after that
    // object is destroyed.
    void Record(char type, Collider& o) {
        EXPECT_TRUE(IsAlive()) << "receiver already destroyed";
        EXPECT_TRUE(o.IsAlive()) << "other collider already destroyed";
        EXPECT_TRUE(o.gameObject().IsAlive()) << "other object already destroyed";
        EXPECT_TRUE(o.isActiveAndEnabled()) << "other collider no longer in the simulation";
        events.push_back({type, o.gameObject().name(), Time::frameCount});
        if (onEvent) onEvent(*this, type, o);
    }
};

/// Runs a callback in every physics hook (movers, pushers).
class StepHook : public Component {
    ENGINE_COMPONENT(StepHook, Component)
public:
    std::function<void(StepHook&)> fn;
    void OnPhysicsStep() override {
        // Calling an empty std::function throws, so a hook without a callback does nothing.
        if (fn) fn(*this);
    }
};

/// One physics step per frame.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() : world(50) {}
    void TearDown() override {
        // Layer pairs are set through a static call and not through world, so a pair ignored by
        // one test could otherwise carry over into the next. The loops cover both orders of each
        // pair.
        for (int a = 0; a < 32; ++a)
            for (int b = 0; b < 32; ++b) Physics::IgnoreLayerCollision(a, b, false);
    }

    /// `pos` is local to the parent when there is one.
    SceneObject* Object(const std::string& name, Vec3 pos = Vec3(0), Transform* parent = nullptr) {
        SceneObject* o = world.Create(name, parent);
        o->transform().SetLocalPosition(pos);
        return o;
    }
    SphereCollider* Sphere(SceneObject* o, float r, bool trigger = false) {
        auto* c = o->AddComponent<SphereCollider>();
        c->radius = r;
        c->isTrigger = trigger;
        return c;
    }
    BoxCollider* Box(SceneObject* o, Vec3 size, bool trigger = false) {
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    // With the defaults the body is dynamic and falls. Tests that need it to stay put across a
    // frame pass kinematic or switch gravity off.
    Rigidbody* Body(SceneObject* o, bool kinematic = false, bool gravity = true) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = gravity;
        return rb;
    }
    TriggerLog* Log(SceneObject* o) { return o->AddComponent<TriggerLog>(); }
    // The callback lives as long as the hook does, so anything it captures by reference must
    // outlive the component.
    StepHook* OnStep(SceneObject* o, std::function<void(StepHook&)> fn) {
        auto* h = o->AddComponent<StepHook>();
        h->fn = std::move(fn);
        return h;
    }
    PhysicsWorld& physics() { return world.loop().GetSystem<PhysicsWorld>(); }

    TestWorld world;
};

}  // namespace engine::test
