#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Rigidbody;

/// The loop's physics simulation (one per MainLoop, created on first use through GetSystem). Each
/// fixed step, after the OnPhysicsStep hooks, it brings moved transforms into the simulation, steps
/// once, moves the dynamic bodies' transforms, and reports trigger contacts that began, went on or
/// ended in this step.
class PhysicsWorld final : public EngineSystem {
public:
    explicit PhysicsWorld(MainLoop& loop);
    ~PhysicsWorld() override;

    void SimulatePhysics(float step) override;

    int OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& out, uint32_t mask);
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit, uint32_t mask);
    void SyncTransforms();
    /// See Physics::BeginRayFan.
    void BeginRayFan(const Vec3& origin, float maxDistance, uint32_t mask);
    bool FanRaycast(const Vec3& direction, RaycastHit& hit);
    bool RayFanMatches(std::vector<uint32_t>& state) const;
    /// See Physics::SyncAsQuery.
    void SyncAsQuery();

    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    /// Colliders and bodies currently in the simulation, and trigger pairs in contact after the last step.
    size_t colliderCount() const;
    size_t bodyCount() const;
    size_t triggerPairCount() const;

    /// Its parts, in PhysicsInternals.h.
    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    /// Applies a kinematic switch at once (the field alone is picked up at the next step).
    void RefreshBody(Rigidbody& rb);
    Vec3 BodyVelocity(const Rigidbody& rb) const;
    Vec3 BodyAngularVelocity(const Rigidbody& rb) const;
    void SetBodyVelocity(Rigidbody& rb, const Vec3& v);
    void SetBodyAngularVelocity(Rigidbody& rb, const Vec3& w);
    void ApplyImpulse(Rigidbody& rb, const Vec3& impulse);
    Rigidbody* AttachedBody(const Collider& c) const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
