#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Random.h"

namespace engine {

/// Small effect particles: a burst when enabled (and optionally a steady rate), drawn as soft round
/// sprites facing the camera. The pool holds `maxParticles`; bursts reuse it and never allocate.
class ParticleEmitter final : public Component {
    ENGINE_COMPONENT(ParticleEmitter, Component)
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
    };

    int burstCount = 12;
    /// Particles per second while enabled (0: bursts only).
    float rate = 0.0f;
    int maxParticles = 64;
    bool playOnEnable = true;
    float lifetime = 0.8f;
    /// Each particle's lifetime and speed vary by up to this fraction.
    float lifetimeRandomness = 0.3f;
    float speed = 3.0f;
    float speedRandomness = 0.5f;
    /// Half-angle in degrees of the cone around the object's up that particles leave along.
    float spread = 35.0f;
    /// Downward acceleration, units per second squared.
    float gravity = 9.81f;
    /// Particles start this far from the object, in a random direction.
    float radius = 0.0f;
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float startSize = 0.3f;
    float endSize = 0.05f;

    /// Emits one burst now.
    void Play();
    void Emit(int count);
    void Clear();
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    /// Advances the particles by `dt` seconds (done each frame with the scaled frame time).
    void Simulate(float dt);
    /// Colour and size of a particle at its age.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnFrame() override;

private:
    void Reserve();
    std::vector<Particle> particles_;
    float rateCarry_ = 0;
    Random random_;
};

}  // namespace engine
