#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A capsule along one local axis; `height` is the full length including both caps.
class CapsuleCollider final : public Collider {
    ENGINE_COMPONENT(CapsuleCollider, Collider)
public:
    float radius = 0.5f;
    float height = 2.0f;
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction = 1;
    ColliderShape shape() const override { return ColliderShape::Capsule; }
};

}  // namespace engine
