#pragma once
#include "engine/core/Component.h"

namespace engine {

class Animator;

/// Base of components that react to an animator entering a state. A controller state lists them by type
/// name (with field values); the animator creates one on its own object per listing and calls it on each
/// entry of that state.
class StateBehaviour : public Component {
    ENGINE_COMPONENT(StateBehaviour, Component)
public:
    virtual void OnStateEnter(Animator& animator) {}
};

}  // namespace engine
