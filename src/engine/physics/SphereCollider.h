#pragma once
#include "engine/physics/Collider.h"

namespace engine {

/// A sphere; under a non-uniform scale it takes the largest axis.
class SphereCollider final : public Collider {
    ENGINE_COMPONENT(SphereCollider, Collider)
public:
    float radius = 0.5f;
    /// The new size is in effect for queries at once and for contacts from the next physics step.
    void SetRadius(float r) {
        radius = r;
        NoteShapeEdit();
    }
    ColliderShape shape() const override { return ColliderShape::Sphere; }
};

}  // namespace engine
