/*
 * Pushes an enemy away from its neighbours at a fixed interval. A routine started in OnStart asks
 * ComputeForce for the summed push, scales it and applies it to the rigidbody fetched at the
 * start. The unscaled value stays in separationFirce.
 */
#include "game/enemies/Separation.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scratch.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "game/enemies/EnermyRules.h"

namespace game {

ENGINE_REGISTER_COMPONENT(Separation) {
    b.Field("separationDistance", &Separation::separationDistance);
    b.Field("separationFroce", &Separation::separationFroce);
    b.Field("chechInterval", &Separation::chechInterval);
}

void Separation::OnStart() {
    rb = GetComponent<engine::Rigidbody>();
    StartRoutine(Separate(), "Separate");
}

// Adds one push per collider tagged Enermy within reach, leaving out this object's own. The count
// handed back covers all overlapped colliders, whatever their tag.
engine::Vec3 Separation::ComputeForce(int* foundCount) const {
    engine::Scratch<engine::Collider*> foundList;
    std::vector<engine::Collider*>& found = *foundList;
    const engine::Vec3 me = transform().position();
    engine::Physics::OverlapSphere(me, separationDistance, found);
    engine::Vec3 force(0, 0, 0);
    const engine::SceneObject* self = &gameObject();
    for (engine::Collider* c : found) {
        const engine::SceneObject& o = c->gameObject();
        if (&o == self || o.tag() != "Enermy") continue;
        force += EnermyRules::SeparationPush(me - o.transform().position());
    }
    // However many crowd in, the push stays what one close neighbour gives.
    const float cap = 1.0f / EnermyRules::kSeparationNearest;
    // Only a sum longer than the cap is normalised, so a zero force never reaches the division by
    // its length.
    if (glm::length(force) > cap) force = glm::normalize(force) * cap;
    if (foundCount) *foundCount = static_cast<int>(found.size());
    return force;
}

engine::Routine Separation::Separate() {
    for (;;) {
        int found = 0;
        separationFirce = ComputeForce(&found);
        if (found > 0) {
            // A force of (0.5, 0, 0) with a factor of 50 pushes with (25, 0, 0).
            const engine::Vec3 push = separationFirce * separationFroce;
            engine::Log::Debug(" add Froce: ({:.2f}, {:.2f}, {:.2f})", push.x, push.y, push.z);
            if (engine::Rigidbody* body = rb.Get(); body && !body->isKinematic) body->AddForce(push);
        }
        // An interval of zero or less falls back to 0.2 seconds.
        co_await engine::WaitSeconds(chechInterval > 0 ? chechInterval : 0.2f);
    }
}

}  // namespace game
