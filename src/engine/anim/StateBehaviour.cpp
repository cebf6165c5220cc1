/*
 * Registers the behaviour base type, which has no fields to load.
 */
#include "engine/anim/StateBehaviour.h"

#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(StateBehaviour) {}

}  // namespace engine
