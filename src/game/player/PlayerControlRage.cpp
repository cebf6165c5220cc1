#include "game/player/PlayerControl.h"

namespace game {

// The seam through which hits earn rage. The rage bar, its flying icons and the skill they release are
// built on top of it; until then a hit earns nothing, as a hit during the skill does.
void PlayerControl::AddRage(int rageValue, engine::Transform*) {
    if (rageValue == 0 || isReleaseRage) return;
}

}  // namespace game
