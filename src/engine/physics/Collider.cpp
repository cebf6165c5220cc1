/*
 * Ties a collider's time in the simulation to its component life and registers the shape fields
 * under their names. Enabling adds it to the PhysicsWorld of the current main loop. Disabling and
 * destruction go through world_ instead, and do nothing while that is null.
 */
#include "engine/physics/Collider.h"

#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Collider) {
    b.Field("isTrigger", &Collider::isTrigger);
    b.Field("center", &Collider::center);
}

ENGINE_REGISTER_COMPONENT(BoxCollider) { b.Field("size", &BoxCollider::size); }

ENGINE_REGISTER_COMPONENT(SphereCollider) { b.Field("radius", &SphereCollider::radius); }

ENGINE_REGISTER_COMPONENT(CapsuleCollider) {
    b.Field("radius", &CapsuleCollider::radius);
    b.Field("height", &CapsuleCollider::height);
    b.Field("direction", &CapsuleCollider::direction);
}

ENGINE_REGISTER_COMPONENT(MeshCollider) {
    b.Field("vertices", &MeshCollider::vertices);
    b.Field("triangles", &MeshCollider::triangles);
}

Collider::~Collider() {
    // Covers a collider that is destroyed while still registered; the world would otherwise keep
    // its state for a dead object.
    if (world_) world_->RemoveCollider(*this);
}

void Collider::OnEnable() { MainLoop::Current().GetSystem<PhysicsWorld>().AddCollider(*this); }

void Collider::OnDisable() {
    if (world_) world_->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (world_) {
        // Registered: the body the simulation actually moves this collider with.
        return world_->AttachedBody(*this);
    }
    // Unregistered, so the hierarchy is asked instead of the simulation.
    return GetComponentInParent<Rigidbody>();
}

}  // namespace engine
