/*
 * Keeps a bounded pool of particles that are spawned in world space and moved by gravity. Play and
 * the steady rate both go through Emit, which fills the pool up to maxParticles; Simulate, run
 * each frame, emits, ages, moves and drops particles. The render system knows the emitter only
 * between OnEnable and OnDisable.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/RenderSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(ParticleEmitter) {
    b.Field("burstCount", &ParticleEmitter::burstCount);
    b.Field("rate", &ParticleEmitter::rate);
    b.Field("maxParticles", &ParticleEmitter::maxParticles);
    b.Field("playOnEnable", &ParticleEmitter::playOnEnable);
    b.Field("lifetime", &ParticleEmitter::lifetime);
    b.Field("lifetimeRandomness", &ParticleEmitter::lifetimeRandomness);
    b.Field("speed", &ParticleEmitter::speed);
    b.Field("speedRandomness", &ParticleEmitter::speedRandomness);
    b.Field("spread", &ParticleEmitter::spread);
    b.Field("gravity", &ParticleEmitter::gravity);
    b.Field("radius", &ParticleEmitter::radius);
    b.Field("startColor", &ParticleEmitter::startColor);
    b.Field("endColor", &ParticleEmitter::endColor);
    b.Field("startSize", &ParticleEmitter::startSize);
    b.Field("endSize", &ParticleEmitter::endSize);
    b.Method("Play", &ParticleEmitter::Play);
    // Emitters made ahead (pooled effects) have their storage before they first play.
    b.Loaded(&ParticleEmitter::Reserve);
    b.Method("Clear", &ParticleEmitter::Clear);
    b.Method("Emit", &ParticleEmitter::Emit);
}

namespace {
// Effects draw from their own generators: how many sparks fly must not shift the game's random sequence.
std::atomic<uint64_t> g_emitterSeed{0x51ED5EEDull};
}  // namespace

// fetch_add returns the old value and steps the shared seed in one go, so emitters created one
// after another start from different seeds.
void ParticleEmitter::OnCreate() { random_.Seed(g_emitterSeed.fetch_add(0x9E3779B97F4A7C15ull)); }

void ParticleEmitter::Reserve() {
    // A negative limit becomes 0 before the cast, since -1 as an unsigned size would be huge.
    size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    if (particles_.capacity() < cap) particles_.reserve(cap);
}

void ParticleEmitter::OnEnable() {
    Reserve();
    MainLoop::Current().GetSystem<RenderSystem>().Add(this);
    if (playOnEnable) Play();
}

void ParticleEmitter::OnDisable() {
    Clear();
    rateCarry_ = 0;
    // The result is tested, so disabling also works when there is no render system left.
    if (RenderSystem* r = MainLoop::Current().FindSystem<RenderSystem>()) r->Remove(this);
}

void ParticleEmitter::Play() { Emit(burstCount); }

void ParticleEmitter::Clear() { particles_.clear(); }

void ParticleEmitter::Emit(int count) {
    Reserve();
    const size_t cap = static_cast<size_t>(std::max(0, maxParticles));
    const Transform& t = transform();
    const Vec3 origin = t.position();
    const Quat rot = t.rotation();
    const float cosSpread = std::cos(glm::radians(std::clamp(spread, 0.0f, 180.0f)));
    // A full pool drops the rest of the burst and keeps the live particles: with 60 of 64 in use,
    // a burst of 12 adds 4.
    for (int i = 0; i < count && particles_.size() < cap; ++i) {
        // A direction uniformly distributed over the spherical cap around local up.
        float cosTheta = random_.RangeFloat(cosSpread, 1.0f);
        // Rounding could push the difference just below 0, and the root would then be NaN.
        float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
        float phi = random_.RangeFloat(0.0f, 6.2831853f);
        Vec3 local(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        Vec3 dir = rot * local;
        Particle p;
        p.position = origin + (radius > 0 ? random_.NextOnUnitSphere() * radius * random_.NextValue() : Vec3(0));
        float s = speed * (1.0f + speedRandomness * random_.RangeFloat(-1.0f, 1.0f));
        p.velocity = dir * std::max(0.0f, s);
        // The floor of 0.01 keeps ColorOf and SizeOf from dividing by zero.
        p.lifetime = std::max(0.01f, lifetime * (1.0f + lifetimeRandomness * random_.RangeFloat(-1.0f, 1.0f)));
        p.age = 0;
        particles_.push_back(p);
    }
}

void ParticleEmitter::Simulate(float dt) {
    if (rate > 0) {
        // The fraction of a particle is carried over: at rate 10 and dt 0.25 the sum 2.5 emits 2
        // and keeps 0.5, so the next such frame emits 3.
        rateCarry_ += rate * dt;
        int n = static_cast<int>(rateCarry_);
        rateCarry_ -= static_cast<float>(n);
        if (n > 0) Emit(n);
    }
    const Vec3 g(0, -gravity, 0);
    // i stays put after a removal, because the particle moved into the slot has not been stepped
    // yet.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Order does not matter for additive-looking sprites; swap-remove keeps the pool dense.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        ++i;
    }
}

void ParticleEmitter::OnFrame() { Simulate(Time::deltaTime); }

Color ParticleEmitter::ColorOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return Color(startColor.r + (endColor.r - startColor.r) * t, startColor.g + (endColor.g - startColor.g) * t,
                 startColor.b + (endColor.b - startColor.b) * t, startColor.a + (endColor.a - startColor.a) * t);
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return startSize + (endSize - startSize) * t;
}

}  // namespace engine
