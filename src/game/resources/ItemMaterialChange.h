#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"

namespace engine {
class Renderer;
class Collider;
}  // namespace engine

namespace game {

/// Shows another material while the character's body overlaps the object.
class ItemMaterialChange final : public engine::Component {
    ENGINE_COMPONENT(ItemMaterialChange, engine::Component)
public:
    std::shared_ptr<engine::Material> changeMaterial;
    std::shared_ptr<engine::Material> startMaterial;
    engine::Ref<engine::Renderer> mrd;

    void OnStart() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};

}  // namespace game
