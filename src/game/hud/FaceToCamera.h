#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

/// Keeps a world-space widget turned like the main camera.
class FaceToCamera : public engine::Component {
    ENGINE_COMPONENT(FaceToCamera, engine::Component)
public:
    void OnAfterFrame() override;

private:
    // The turn last given and what it was worked out from: the same camera and holder turns give it again.
    bool turned_ = false;
    bool hadParent_ = false;
    engine::Quat camera_{1, 0, 0, 0}, parent_{1, 0, 0, 0}, local_{1, 0, 0, 0};
};

}  // namespace game
