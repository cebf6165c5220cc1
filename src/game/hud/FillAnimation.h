#pragma once
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {
class Image;
}

namespace game {

/// Moves an image's fill from its current amount to `target` over 0.3 s of unscaled time, then sets it
/// exactly. Several may run on one image; the one that ends last sets the final fill.
engine::Routine ShowProgress(engine::Ref<engine::Image> img, float target, bool logStart = false);

}  // namespace game
