#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
}

namespace game {

/// The noticing progress above a beast's head.
class ExclamationMark final : public engine::Component {
    ENGINE_COMPONENT(ExclamationMark, engine::Component)
public:
    engine::Ref<engine::Image> progress;

    void OnStart() override;
    void Show();
    void Hide();
    void UpdateProgress(float value);
};

}  // namespace game
