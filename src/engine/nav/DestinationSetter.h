#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class PathAgent;

/// Gives the PathAgent on the same object the position of `target` as its destination every frame;
/// with no target the agent has no destination and stands.
class DestinationSetter final : public Component {
    ENGINE_COMPONENT(DestinationSetter, Component)
public:
    Ref<Transform> target;

    /// Hands the target's position to the agent now.
    void Apply();

    void OnCreate() override;
    void OnFrame() override;

private:
    Ref<PathAgent> agent_;
};

}  // namespace engine
