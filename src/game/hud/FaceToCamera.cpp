#include "game/hud/FaceToCamera.h"

#include <cstring>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FaceToCamera) {}

void FaceToCamera::OnAfterFrame() {
    // After the frame's moves, so the widget matches where the camera ended up this frame.
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Transform& t = transform();
    const engine::Transform* parent = t.parent();
    const engine::Quat q = cam->transform().rotation();
    const engine::Quat local = parent ? glm::inverse(parent->rotation()) * q : q;
    // A still camera over a still widget gives the very same turn: setting it again would only tell
    // every cache that the widget moved.
    const engine::Quat stored = glm::normalize(local);
    const engine::Quat& now = t.localRotation();
    if (std::memcmp(&stored, &now, sizeof stored) == 0) return;
    t.SetLocalRotation(local);
}

}  // namespace game
