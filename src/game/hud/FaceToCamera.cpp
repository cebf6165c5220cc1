#include "game/hud/FaceToCamera.h"

#include <cstring>

#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace game {

ENGINE_REGISTER_COMPONENT(FaceToCamera) {}

namespace {
bool Same(const engine::Quat& a, const engine::Quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

void FaceToCamera::OnAfterFrame() {
    // After the frame's moves, so the widget matches where the camera ended up this frame.
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::Transform& t = transform();
    const engine::Transform* parent = t.parent();
    const engine::Quat q = cam->transform().rotation();
    const engine::Quat above = parent ? parent->rotation() : engine::Quat(1, 0, 0, 0);
    // A still camera over a still widget gives the very same turn: setting it again would only tell
    // every cache that the widget moved.
    if (turned_ && hadParent_ == (parent != nullptr) && Same(q, camera_) && Same(above, parent_) &&
        Same(t.localRotation(), local_))
        return;
    const engine::Quat local = parent ? glm::inverse(above) * q : q;
    const engine::Quat stored = glm::normalize(local);
    if (!Same(stored, t.localRotation())) t.SetLocalRotation(local);
    turned_ = true;
    hadParent_ = parent != nullptr;
    camera_ = q;
    parent_ = above;
    local_ = t.localRotation();
}

}  // namespace game
