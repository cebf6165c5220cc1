/*
 * Connects a rigidbody component to the physics world. While `world_` is set, velocity reads and
 * writes and impulses go to the world; otherwise they use the stored vectors kept here. Continuous
 * forces take another path: they collect in `pendingForce_` whether or not there is a world.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Rigidbody) {
    b.Field("mass", &Rigidbody::mass);
    b.Field("isKinematic", &Rigidbody::isKinematic);
    b.Field("useGravity", &Rigidbody::useGravity);
    b.Field("drag", &Rigidbody::drag);
    b.Field("angularDrag", &Rigidbody::angularDrag);
    b.Field("freezeRotation", &Rigidbody::freezeRotation);
    b.Field("freezePositionY", &Rigidbody::freezePositionY);
    b.Field("continuous", &Rigidbody::continuous);
    b.Field("friction", &Rigidbody::friction);
}

Rigidbody::~Rigidbody() {
    // Covers a body destroyed while still in a world, which would otherwise keep a reference to
    // it.
    if (world_) world_->RemoveBody(*this);
}

void Rigidbody::OnEnable() { MainLoop::Current().GetSystem<PhysicsWorld>().AddBody(*this); }

void Rigidbody::OnDisable() {
    if (world_) world_->RemoveBody(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
    isKinematic = kinematic;
    if (world_) world_->RefreshBody(*this);
}

Vec3 Rigidbody::velocity() const { return world_ ? world_->BodyVelocity(*this) : storedVelocity_; }

void Rigidbody::SetVelocity(const Vec3& v) {
    if (world_) world_->SetBodyVelocity(*this, v);
    else if (!isKinematic) storedVelocity_ = v;
}

Vec3 Rigidbody::angularVelocity() const { return world_ ? world_->BodyAngularVelocity(*this) : storedAngularVelocity_; }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
    if (world_) world_->SetBodyAngularVelocity(*this, w);
    else if (!isKinematic) storedAngularVelocity_ = w;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    if (isKinematic) return;
    // The floor keeps the division by `m` below finite when mass is zero or negative.
    const float m = mass > 1e-4f ? mass : 1e-4f;
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        case ForceMode::Acceleration: pendingForce_ += force * m; break;
        case ForceMode::Impulse:
        case ForceMode::VelocityChange: {
            // Both modes become an impulse: a velocity change of 2 at mass 3 gives 6, and without
            // a world 6 / 3 adds 2 again.
            const Vec3 impulse = mode == ForceMode::Impulse ? force : force * m;
            if (world_) world_->ApplyImpulse(*this, impulse);
            else storedVelocity_ += impulse / m;
            break;
        }
    }
}

}  // namespace engine
