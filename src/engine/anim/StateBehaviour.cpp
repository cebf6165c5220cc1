#include "engine/anim/StateBehaviour.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(StateBehaviour) {}

}  // namespace engine
