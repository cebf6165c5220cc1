#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct Access;
}

enum class ForceMode {
    Force,           ///< mass × acceleration, spread over the next physics step
    Impulse,         ///< mass × velocity change, at once
    Acceleration,    ///< like Force, ignoring mass
    VelocityChange,  ///< like Impulse, ignoring mass
};

/// Puts its object under the physics simulation. The colliders of the object and of its descendants
/// (up to the next Rigidbody below) form its shape. A dynamic body moves its transform after each step
/// and never falls asleep, so forces always act; a kinematic body follows its transform and pushes
/// dynamic bodies without being pushed. Fields may be written at any time; they take effect at the
/// next physics step.
class Rigidbody final : public Component {
    ENGINE_COMPONENT(Rigidbody, Component)
public:
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    /// Linear drag: each step the velocity is divided by (1 + drag × step).
    float drag = 0.0f;
    float angularDrag = 0.05f;
    /// Keeps the body upright: collisions never turn it (its transform may still be rotated).
    bool freezeRotation = false;
    /// Keeps the height: contacts and velocities never move it up or down (its transform may still be moved).
    bool freezePositionY = false;
    /// Swept motion: a body about to pass a solid collider in one step is slowed to stop at it.
    bool continuous = false;
    /// Against what it touches (multiplied with the other side's 0.5); 0 slides along walls and rocks.
    float friction = 0.5f;

    ~Rigidbody() override;

    void SetKinematic(bool kinematic);
    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    /// In radians per second about each world axis.
    void SetAngularVelocity(const Vec3& w);
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    /// Forces added since the last physics step and not yet applied (Force and Acceleration modes).
    Vec3 pendingForce() const { return pendingForce_; }

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::Access;
    PhysicsWorld* world_ = nullptr;
    physics_detail::BodyState* state_ = nullptr;
    Vec3 pendingForce_{0, 0, 0};
    Vec3 storedVelocity_{0, 0, 0};
    Vec3 storedAngularVelocity_{0, 0, 0};
};

}  // namespace engine
