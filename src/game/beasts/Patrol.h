#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Material;
class MeshRenderer;
}  // namespace engine

namespace game {

class BeastBase;
class FieldOfView;

/// Turns what the beast's sight finds into noticing, and colours the drawn cone while it does.
class Patrol final : public engine::Component {
    ENGINE_COMPONENT(Patrol, engine::Component)
public:
    engine::Ref<engine::MeshRenderer> showArea;
    std::shared_ptr<engine::Material> normal;
    std::shared_ptr<engine::Material> find;
    engine::Ref<FieldOfView> fieldOfView;
    engine::Ref<BeastBase> beast;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    bool IsFindPlayer() const;
    void FindPlayerStatus();
    void Hide();
    void Show();

private:
    void SetMaterial(const std::shared_ptr<engine::Material>& m);
};

}  // namespace game
