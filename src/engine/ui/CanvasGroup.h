#pragma once
#include "engine/core/Component.h"

namespace engine {

/// Fades a whole subtree and switches its pointer handling. Nested groups multiply.
class CanvasGroup final : public Component {
    ENGINE_COMPONENT(CanvasGroup, Component)
public:
    float alpha = 1;
    /// Buttons below take clicks.
    bool interactable = true;
    /// Graphics below catch the pointer. A group faded to alpha 0 catches nothing either.
    bool blocksRaycasts = true;
};

}  // namespace engine
