#pragma once
#include "engine/core/Component.h"

namespace game {

/// Keeps a world-space widget turned like the main camera.
class FaceToCamera : public engine::Component {
    ENGINE_COMPONENT(FaceToCamera, engine::Component)
public:
    void OnAfterFrame() override;
};

}  // namespace game
