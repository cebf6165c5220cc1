#pragma once
#include <string>

#include "engine/core/Math.h"

namespace app {

/// The screen centre of the first active, interactable button bound to `handler` (and `arg`, if given).
bool FindBoundButton(const std::string& handler, bool hasArg, int arg, engine::Vec2& centre);

}  // namespace app
