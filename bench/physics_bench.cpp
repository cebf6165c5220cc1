// Physics step through our layer against the same scene in a bare Bullet world, and one sphere query.
// Scene: 1,000 rolling spheres and 200 sphere triggers on a walled 60 x 60 ground, stepped at 50 Hz.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace bench {

constexpr float kStep = 0.02f;
constexpr int kSpheres = 1000;
constexpr int kTriggers = 200;
// 500 steps of 0.02 s are ten simulated seconds.
constexpr int kSteps = 500;
constexpr float kRadius = 0.5f;
constexpr float kTriggerRadius = 1.5f;

struct Placement {
    engine::Vec3 position;
    engine::Vec3 velocity;
};

// The same start for both worlds: a grid of spheres at staggered heights with small random pushes.
std::vector<Placement> SpherePlacements() {
    std::vector<Placement> out;
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Dropping the low 8
        // bits leaves 24, which a float holds exactly, so the result is at least 0 and below 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < kSpheres; ++i) {
        // 40 columns by 25 rows, centred on the origin: x from -27.3 to 27.3, z from -16.8 to
        // 16.8. The spacing of 1.4 exceeds the ball diameter of 1, so no two balls overlap at the
        // start.
        const float x = -27.3f + 1.4f * static_cast<float>(i % 40);
        const float z = -16.8f + 1.4f * static_cast<float>(i / 40);
        // Heights run from 0.6 to 2.4, so the lowest balls start 0.1 above the ground.
        const float y = 0.6f + 0.3f * static_cast<float>(i % 7);
        // Each velocity component lies between -2 and 2. The braces fix the order of the two
        // draws, x before z.
        out.push_back({{x, y, z}, {next() * 4 - 2, 0, next() * 4 - 2}});
    }
    return out;
}

std::vector<engine::Vec3> TriggerPlacements() {
    std::vector<engine::Vec3> out;
    // 20 columns by 10 rows. Neighbours in a row are 2.8 apart with a diameter of 3, so their
    // volumes overlap slightly.
    for (int i = 0; i < kTriggers; ++i)
        out.push_back({-26.6f + 2.8f * static_cast<float>(i % 20), 0.5f, -26.0f + 5.6f * static_cast<float>(i / 20)});
    return out;
}

struct Wall {
    engine::Vec3 center, size;
};
std::vector<Wall> Walls() {
    // Sizes are full extents. The ground's top lies at y = 0, the walls' inner faces at 30, and
    // their length of 62 closes the corners.
    return {{{0, -0.5f, 0}, {60, 1, 60}},
            {{30.5f, 1, 0}, {1, 2, 62}},
            {{-30.5f, 1, 0}, {1, 2, 62}},
            {{0, 1, 30.5f}, {62, 2, 1}},
            {{0, 1, -30.5f}, {62, 2, 1}}};
}

/// Counts what a trigger hears, as game code would.
class TriggerCounter : public engine::Component {
    ENGINE_COMPONENT(TriggerCounter, engine::Component)
public:
    // One total for all triggers of all scenes, never reset; a reader has to take the difference
    // over its own steps.
    static inline long long events = 0;
    void OnTriggerEnter(engine::Collider&) override { ++events; }
    void OnTriggerStay(engine::Collider&) override { ++events; }
    void OnTriggerExit(engine::Collider&) override { ++events; }
};
ENGINE_REGISTER_COMPONENT(TriggerCounter) {}

struct OurScene {
    engine::MainLoop loop;
    // Initialised from loop, so loop must stay declared above it.
    engine::PhysicsWorld& physics = loop.GetSystem<engine::PhysicsWorld>();
    std::vector<engine::Rigidbody*> bodies;

    OurScene() {
        int n = 0;
        for (const Wall& w : Walls()) {
            engine::SceneObject* o = loop.CreateObject("Wall" + std::to_string(n++));
            o->transform().SetPosition(w.center);
            o->AddComponent<engine::BoxCollider>()->size = w.size;
        }
        for (const engine::Vec3& p : TriggerPlacements()) {
            engine::SceneObject* o = loop.CreateObject("Trigger");
            o->transform().SetPosition(p);
            auto* s = o->AddComponent<engine::SphereCollider>();
            s->radius = kTriggerRadius;
            s->isTrigger = true;
            o->AddComponent<TriggerCounter>();
        }
        for (const Placement& p : SpherePlacements()) {
            engine::SceneObject* o = loop.CreateObject("Ball");
            o->transform().SetPosition(p.position);
            o->AddComponent<engine::SphereCollider>()->radius = kRadius;
            auto* rb = o->AddComponent<engine::Rigidbody>();
            rb->SetVelocity(p.velocity);
            bodies.push_back(rb);
        }
    }
    // Calls the physics system directly instead of running a frame, so the other frame phases stay
    // out of the comparison.
    void Step() { physics.SimulatePhysics(kStep); }
    // Printed for both worlds, so that a scene whose balls fell through or flew off shows up
    // beside the timings.
    float MeanHeight() const {
        float y = 0;
        for (auto* rb : bodies) y += rb->transform().position().y;
        return y / static_cast<float>(bodies.size());
    }
};

/// The same scene written directly against Bullet: what our layer is measured against.
struct RawScene {
    // Each part is built before the world that points to it and destroyed after it. The shapes and
    // objects come later in the list, so they are destroyed before the world; the destructor has
    // to detach them first.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btRigidBody*> balls;

    RawScene() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bullet then refreshes the bounding boxes of active objects only, sparing the walls and
        // the sleeping triggers in every step.
        world.setForceUpdateAllAabbs(false);
        for (const Wall& w : Walls()) {
            // Bullet takes half extents, hence the factor: a wall 62 long becomes 31.
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(w.size.x, w.size.y, w.size.z) * 0.5f));
            // Mass 0 makes the body static. There is no motion state, so the pose is set on the
            // body itself.
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(w.center.x, w.center.y, w.center.z)));
            // Group 1 with mask -1 lets every object meet every other; all three kinds are added
            // this way.
            world.addRigidBody(body.get(), 1, -1);
            objects.push_back(std::move(body));
        }
        shapes.push_back(std::make_unique<btSphereShape>(kTriggerRadius));
        // One shape serves all triggers. The pointer survives growth of the vector, which moves
        // the owners and not the shape.
        btCollisionShape* triggerShape = shapes.back().get();
        for (const engine::Vec3& p : TriggerPlacements()) {
            auto o = std::make_unique<btCollisionObject>();
            o->setCollisionShape(triggerShape);
            // Contacts with a trigger are detected but do not push the balls.
            o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            // Bullet skips the narrow phase when both objects of a pair are inactive, so
            // overlapping neighbour triggers cost no contact work, while an awake ball still meets
            // them.
            o->forceActivationState(ISLAND_SLEEPING);
            o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world.addCollisionObject(o.get(), 1, -1);
            objects.push_back(std::move(o));
        }
        shapes.push_back(std::make_unique<btSphereShape>(kRadius));
        btCollisionShape* ballShape = shapes.back().get();
        btVector3 inertia;
        // For mass 1 and radius 0.5 this gives 0.4 * 0.25 = 0.1 on each axis, the same for every
        // ball.
        ballShape->calculateLocalInertia(1, inertia);
        for (const Placement& p : SpherePlacements()) {
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, ballShape, inertia);
            auto body = std::make_unique<btRigidBody>(info);
            body->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.position.x, p.position.y, p.position.z)));
            body->setLinearVelocity(btVector3(p.velocity.x, p.velocity.y, p.velocity.z));
            body->setDamping(0, 0.0f);
            world.addRigidBody(body.get(), 1, -1);
            // Balls that come to rest would otherwise fall asleep and make later steps cheaper.
            body->forceActivationState(DISABLE_DEACTIVATION);
            // The plain pointer is taken before ownership moves into objects; afterwards body is
            // null.
            balls.push_back(body.get());
            objects.push_back(std::move(body));
        }
    }
    ~RawScene() {
        // Works for balls, walls and triggers alike, since the dynamics world recognises rigid
        // bodies here and removes them as such.
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    // With 0 substeps Bullet advances once by exactly kStep, instead of splitting the time into
    // its default 1/60 s steps and interpolating.
    void Step() { world.stepSimulation(kStep, 0); }
    float MeanHeight() const {
        float y = 0;
        for (auto* b : balls) y += b->getWorldTransform().getOrigin().y();
        return y / static_cast<float>(balls.size());
    }
};

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct RatioRun {
    // Seconds summed over all kSteps steps; main turns them into milliseconds per step.
    double ours = 0, raw = 0;
    long long events = 0;
    float oursHeight = 0, rawHeight = 0;
};

// Both worlds step in turn, so both see the same machine state; only the step calls are timed.
RatioRun MeasureRatio() {
    RatioRun r;
    auto ours = std::make_unique<OurScene>();
    auto raw = std::make_unique<RawScene>();
    const long long eventsBefore = TriggerCounter::events;
    for (int i = 0; i < kSteps; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ours->Step();
        // One reading ends our step and starts the raw one, so nothing falls between the two.
        const auto t1 = std::chrono::steady_clock::now();
        raw->Step();
        const auto t2 = std::chrono::steady_clock::now();
        r.ours += Seconds(t1 - t0);
        r.raw += Seconds(t2 - t1);
    }
    r.events = TriggerCounter::events - eventsBefore;
    r.oursHeight = ours->MeanHeight();
    r.rawHeight = raw->MeanHeight();
    return r;
}

void BM_StepOurs(benchmark::State& state) {
    OurScene scene;
    for (auto _ : state) scene.Step();
    state.counters["trigger_pairs"] = static_cast<double>(scene.physics.triggerPairCount());
}
// The iteration count is fixed because the cost changes as the balls drop and spread: both
// benchmarks must cover the same 500 steps to be comparable.
BENCHMARK(BM_StepOurs)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

void BM_StepRaw(benchmark::State& state) {
    RawScene scene;
    for (auto _ : state) scene.Step();
}
BENCHMARK(BM_StepRaw)->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// Filled by FigureReporter and printed by main; it stays 0 when a filter leaves that benchmark
// out.
double g_overlapUs = 0;

void BM_OverlapSphere(benchmark::State& state) {
    OurScene scene;
    for (int i = 0; i < 150; ++i) scene.Step();  // settled: spheres rolling on the ground
    std::vector<engine::Collider*> found;
    std::vector<engine::Vec3> centers;
    // 37 and 11 are odd, so each product modulo 64 takes every value from 0 to 63 once. The
    // centres cover the ground evenly while successive queries lie far apart: i = 1 gives about x
    // = 3.9, z = -16.4.
    for (int i = 0; i < 64; ++i)
        centers.push_back({-25.0f + 50.0f * static_cast<float>((i * 37) % 64) / 64.0f, 0.5f,
                           -25.0f + 50.0f * static_cast<float>((i * 11) % 64) / 64.0f});
    size_t i = 0;
    long long total = 0;
    for (auto _ : state) {
        // The result vector is reused by all queries, so its storage need not be built anew for
        // each one.
        total += engine::Physics::OverlapSphere(centers[i++ % centers.size()], 3.0f, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["colliders_found"] = static_cast<double>(total) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OverlapSphere)->Unit(benchmark::kMicrosecond);

class FigureReporter : public benchmark::ConsoleReporter {
public:
    // Takes the time from plain runs and not from aggregates such as a mean. The value comes in
    // the unit the benchmark is registered with, so the microseconds in the figure's name depend
    // on that registration, and the exact name match does too.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.benchmark_name() == "BM_OverlapSphere" && r.run_type == Run::RT_Iteration)
                g_overlapUs = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::FigureReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Median of three interleaved runs of the whole scene.
    std::vector<double> ratios;
    for (int round = 0; round < 3; ++round) {
        // Every round builds both scenes afresh, so all three measure the same 500 steps.
        const bench::RatioRun r = bench::MeasureRatio();
        // Without trigger events our layer would have skipped part of its work and the ratio would
        // look too good.
        if (r.events == 0) {
            std::fprintf(stderr, "no trigger event was dispatched: the scene did not run as built\n");
            return 1;
        }
        std::printf("round %d: ours %.3f ms/step, raw %.3f ms/step, %.1f trigger calls/step, mean ball height %.3f vs %.3f\n",
                    round, r.ours * 1e3 / bench::kSteps, r.raw * 1e3 / bench::kSteps,
                    static_cast<double>(r.events) / bench::kSteps, r.oursHeight, r.rawHeight);
        ratios.push_back(r.ours / r.raw);
    }
    std::sort(ratios.begin(), ratios.end());
    // The middle of three sorted values: 1.40, 1.25 and 1.31 would give 1.31, so one disturbed
    // round does not set the figure.
    std::printf("FIGURE physics_step_ratio %.3f\n", ratios[1]);
    std::printf("FIGURE overlap_sphere_us %.3f\n", bench::g_overlapUs);
    return 0;
}
