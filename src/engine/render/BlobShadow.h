#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// A soft dark disc on the ground under the object; it fades and shrinks as the object rises.
class BlobShadow final : public Component {
    ENGINE_COMPONENT(BlobShadow, Component)
public:
    float radius = 0.6f;
    float opacity = 0.35f;
    /// World height of the ground the disc lies on.
    float groundHeight = 0.0f;
    /// Height above the ground at which the disc has faded out.
    float fadeHeight = 8.0f;
    Vec3 offset{0, 0, 0};

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
