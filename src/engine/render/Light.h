#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

/// The sun: a directional light shining along its object's forward. The first enabled one lights the scene.
class Light final : public Component {
    ENGINE_COMPONENT(Light, Component)
public:
    Color color{1.0f, 0.97f, 0.90f, 1.0f};
    float intensity = 1.0f;
    /// Multiplies the shadow-side colours (_ColorDim).
    float ambient = 1.0f;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
