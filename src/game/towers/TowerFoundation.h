#pragma once
#include <memory>

#include "engine/core/Component.h"

namespace engine {
class Collider;
class Material;
class Renderer;
class SceneObject;
}  // namespace engine

namespace game {

/// A place for a tower: lights up and offers the tower choice while the character stands on it.
class TowerFoundation : public engine::Component {
    ENGINE_COMPONENT(TowerFoundation, engine::Component)
public:
    engine::Ref<engine::Renderer> mrd;
    std::shared_ptr<engine::Material> activeMaterial;
    std::shared_ptr<engine::Material> foundationStart;
    /// Switched when a tower is placed here: `first` hidden, `second` shown.
    engine::Ref<engine::SceneObject> first;
    engine::Ref<engine::SceneObject> second;

    void OnCreate() override;
    void OnDisable() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
