#pragma once
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Math.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics_detail {
struct ColliderState;
struct Access;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

/// Base of the collider shapes. A collider takes part in physics while it is enabled and its object is
/// active; it belongs to the nearest Rigidbody among its object and the object's parents, if any, and
/// is static otherwise (it still follows its transform when moved). Trigger colliders have no physical
/// response and report OnTriggerEnter/Stay/Exit to the components of both sides' objects and of each
/// side's rigid body owner (to every component there, enabled or not, so a switched-off behaviour can
/// still react to contacts). A pair reports only when at least one side moves with a rigid body. Shape fields may be changed at any time; the change takes effect at the
/// next physics step (queries see it at once when made through a method such as SetRadius).
class Collider : public Component {
    ENGINE_COMPONENT(Collider, Component)
public:
    bool isTrigger = false;
    /// Offset of the shape from the object's origin, in the object's local space.
    Vec3 center{0, 0, 0};

    ~Collider() override;

    virtual ColliderShape shape() const = 0;
    /// The rigid body this collider moves with, or none for a static collider.
    Rigidbody* attachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

    /// Counts shape edits made through methods (SetRadius, SetMesh), so queries know to look again.
    static void NoteShapeEdit() { ++Context::Get().shapeEdits; }
    static uint64_t shapeEdits() { return Context::Get().shapeEdits; }

private:
    friend struct physics_detail::Access;
    PhysicsWorld* world_ = nullptr;
    physics_detail::ColliderState* state_ = nullptr;
};

}  // namespace engine
