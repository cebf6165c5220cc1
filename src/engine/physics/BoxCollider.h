#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// An axis-aligned box in the object's local space, scaled with the object.
class BoxCollider final : public Collider {
    ENGINE_COMPONENT(BoxCollider, Collider)
public:
    /// Full edge lengths.
    Vec3 size{1, 1, 1};
    ColliderShape shape() const override { return ColliderShape::Box; }
};

}  // namespace engine
