#include "game/hud/FaceToCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FaceToCamera) {}

void FaceToCamera::OnAfterFrame() {
    // After the frame's moves, so the widget matches where the camera ended up this frame.
    if (engine::Camera* cam = engine::Camera::main()) transform().SetRotation(cam->transform().rotation());
}

}  // namespace game
