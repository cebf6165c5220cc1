/*
 * Checks when a ParticleEmitter emits, how its particles move and age, and that its storage stays
 * put. Activating the object enables the emitter, which bursts at once unless playOnEnable is off,
 * so most tests set the fields on an inactive object first. Time then advances either through the
 * world's frames or by calling Simulate on the emitter with an exact step.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/ParticleEmitter.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Pass active as false to set fields before the enabling burst uses them.
ParticleEmitter* MakeEmitter(test::TestWorld& world, bool active) {
    SceneObject* o = world.Create("fx", nullptr, active);
    auto* e = o->AddComponent<ParticleEmitter>();
    return e;
}

TEST(ParticleEmitter, BurstsWhenEnabledFromAPoolThatNeverGrows) {
    test::TestWorld world;
    SceneObject* o = world.Create("fx", nullptr, false);
    auto* e = o->AddComponent<ParticleEmitter>();
    e->burstCount = 20;
    e->maxParticles = 30;
    EXPECT_EQ(e->particleCount(), 0);
    o->SetActive(true);
    EXPECT_EQ(e->particleCount(), 20) << "a burst as soon as it is enabled";
    // The address and capacity are kept to show later that no burst made the vector allocate
    // again.
    const auto* storage = e->particles().data();
    const size_t capacity = e->particles().capacity();
    EXPECT_GE(capacity, 30u);

    e->Play();
    // A second burst of 20 would make 40, but maxParticles allows 30.
    EXPECT_EQ(e->particleCount(), 30) << "capped by the pool";
    for (int i = 0; i < 5; ++i) {
        // Deactivating drops the live particles, so each round starts empty and fills the same
        // storage again.
        o->SetActive(false);
        EXPECT_EQ(e->particleCount(), 0);
        o->SetActive(true);
        e->Play();
        world.Frames(3);
    }
    EXPECT_EQ(e->particles().data(), storage) << "bursts reuse the pool";
    EXPECT_EQ(e->particles().capacity(), capacity);
}

TEST(ParticleEmitter, ParticlesFlyInTheConeFallAndDie) {
    test::TestWorld world;
    ParticleEmitter* e = MakeEmitter(world, false);
    e->gameObject().transform().SetPosition({1, 2, 3});
    e->gameObject().transform().SetEulerAngles({90, 0, 0});  // pitched down: local up points along +z
    e->spread = 0;
    e->speed = 4;
    e->speedRandomness = 0;
    e->lifetime = 1;
    e->lifetimeRandomness = 0;
    e->gravity = 10;
    e->burstCount = 5;
    e->gameObject().SetActive(true);
    const Vec3 up = e->gameObject().transform().up();
    for (const auto& p : e->particles()) {
        EXPECT_NEAR(glm::distance(p.position, Vec3(1, 2, 3)), 0.0f, 1e-5f);
        EXPECT_NEAR(glm::dot(glm::normalize(p.velocity), up), 1.0f, 1e-5f) << "no spread: straight along up";
    }
    e->Simulate(0.5f);
    for (const auto& p : e->particles()) {
        // Speed 4 along up, less gravity 10 over 0.5 seconds, which is 5.
        EXPECT_NEAR(p.velocity.y, up.y * 4 - 5.0f, 1e-4f) << "gravity pulls down";
        // Without gravity the particle would have moved 4 * 0.5 = 2 along up, so it has to be
        // below that point.
        EXPECT_LT(p.position.y, 2.0f + up.y * 2.0f);
    }
    // The age is now 0.99 of a lifetime of 1; the next step takes it to 1.01.
    e->Simulate(0.49f);
    EXPECT_EQ(e->particleCount(), 5);
    e->Simulate(0.02f);
    EXPECT_EQ(e->particleCount(), 0) << "all gone after their lifetime";
}

TEST(ParticleEmitter, SpreadBoundsTheAngleAndColourAndSizeFollowTheLife) {
    test::TestWorld world;
    ParticleEmitter* e = MakeEmitter(world, true);
    // Removes anything emitted on enabling, before the spread was set, so that the angles measured
    // belong to the 30 degree cone.
    e->Clear();
    e->spread = 30;
    e->maxParticles = 200;
    e->Emit(200);
    float widest = 0;
    for (const auto& p : e->particles())
        widest = std::max(widest, AngleBetween(glm::normalize(p.velocity), Vec3(0, 1, 0)));
    EXPECT_LE(widest, 30.01f);
    EXPECT_GT(widest, 20.0f) << "the cone is used, not just its axis";

    e->startColor = Color(1, 0, 0, 1);
    e->endColor = Color(0, 0, 1, 0);
    e->startSize = 1;
    e->endSize = 0;
    ParticleEmitter::Particle p;
    p.lifetime = 2;
    // A quarter of the life has passed, so each value is a quarter of the way from start to end:
    // red and size fall from 1 to 0.75, blue rises from 0 to 0.25.
    p.age = 0.5f;
    Color c = e->ColorOf(p);
    EXPECT_FLOAT_EQ(c.r, 0.75f);
    EXPECT_FLOAT_EQ(c.b, 0.25f);
    EXPECT_FLOAT_EQ(c.a, 0.75f);
    EXPECT_FLOAT_EQ(e->SizeOf(p), 0.75f);
}

TEST(ParticleEmitter, RateEmitsSteadilyWhileEnabled) {
    test::TestWorld world;
    ParticleEmitter* e = MakeEmitter(world, false);
    // Without the burst, the count comes from the rate alone: 30 per second for one second. The
    // lifetime of 10 and the pool of 100 keep deaths and the cap out of it; the tolerance of 1
    // allows for how frames divide the second.
    e->playOnEnable = false;
    e->rate = 30;
    e->lifetime = 10;
    e->maxParticles = 100;
    e->gameObject().SetActive(true);
    world.Simulate(1.0);
    EXPECT_NEAR(e->particleCount(), 30, 1);
}

}  // namespace
