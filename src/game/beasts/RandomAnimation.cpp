/*
 * Picks the trigger anew on each entry of the state, so the same tag can come up twice running;
 * with no Tags it sets no trigger.
 */
#include "game/beasts/RandomAnimation.h"

#include "engine/anim/Animator.h"
#include "engine/core/Random.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(RandomAnimation) {
    b.Field("fristName", &RandomAnimation::fristName);
    b.Field("Tags", &RandomAnimation::Tags);
}

void RandomAnimation::OnStateEnter(engine::Animator& animator) {
    if (Tags.empty()) return;
    const int i = engine::Random::Range(0, static_cast<int>(Tags.size()));
    animator.SetTrigger(fristName + Tags[static_cast<size_t>(i)]);
}

}  // namespace game
