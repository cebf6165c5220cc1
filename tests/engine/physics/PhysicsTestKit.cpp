/*
 * Registers the two helper components without exposing any of their fields.
 */
#include "PhysicsTestKit.h"

#include "engine/core/TypeRegistry.h"

namespace engine::test {
ENGINE_REGISTER_COMPONENT(TriggerLog) {}
ENGINE_REGISTER_COMPONENT(StepHook) {}
}  // namespace engine::test
