/*
 * Registers Recorder by name: JSON can set label, and calls find Tick.
 */
#include "Recorder.h"

#include "engine/core/TypeRegistry.h"

namespace engine::test {
ENGINE_REGISTER_COMPONENT(Recorder) {
    b.Field("label", &Recorder::label);
    b.Method("Tick", &Recorder::Tick);
}
}  // namespace engine::test
