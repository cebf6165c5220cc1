/*
 * Walks the blocks bottom to top each frame and lowers those above their resting height, which
 * begins at the first block's starting y and grows by blockHeight for each active block.
 */
#include "game/towers/TurretSettle.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TurretSettle) {
    b.Field("blocks", &TurretSettle::blocks);
    b.Field("blockHeight", &TurretSettle::blockHeight);
    b.Field("fallSpeed", &TurretSettle::fallSpeed);
}

void TurretSettle::OnStart() {
    if (!blocks.empty())
        if (engine::SceneObject* b = blocks.front().Get()) base_ = b->transform().localPosition().y;
}

void TurretSettle::OnFrame() {
    float rest = base_;
    const float fall = fallSpeed * engine::Time::deltaTime;
    for (const auto& r : blocks) {
        engine::SceneObject* b = r.Get();
        if (!b) continue;
        engine::Transform& t = b->transform();
        engine::Vec3 p = t.localPosition();
        if (p.y > rest + 1e-4f) {
            // Clamped so that a long frame cannot push a block below its rest.
            p.y = std::max(rest, p.y - fall);
            t.SetLocalPosition(p);
        }
        // A hidden block takes up no room, so the one above sinks into its place. Using p.y rather
        // than rest keeps upper blocks on top of one that is still falling.
        if (b->activeSelf()) rest = p.y + blockHeight;
    }
}

}  // namespace game
