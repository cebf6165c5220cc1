#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Collider;
}

namespace game {

class PlayerControl;
class Tree;

/// The trigger volume in front of the character: offers what stands in it and releases it again.
class AtkArea final : public engine::Component {
    ENGINE_COMPONENT(AtkArea, engine::Component)
public:
    engine::Ref<PlayerControl> control;
    /// An offer was made recently; the release timer runs.
    bool isAtk = false;
    float timer = 0;
    /// Seconds without offers after which every target is released.
    float duration = 0.5f;
    engine::Ref<Tree> currentTree;

    void OnCreate() override;
    void OnFrame() override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
