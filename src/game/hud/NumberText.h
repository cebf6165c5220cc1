#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace game {

/// A floating number that rises from a point and goes back to the pool "number_pool".
class NumberText : public engine::Component {
    ENGINE_COMPONENT(NumberText, engine::Component)
public:
    engine::Ref<engine::CanvasGroup> canvas;
    float flyUpDistance = 1;
    float startPosY = 0;
    engine::Ref<engine::Text> numtext;

    void OnCreate() override;
    void OnEnable() override;

    void SetText(const std::string& v);
    void SetColor(engine::Color color);
    void Fly() { FlyAnimation(); }
    void FlyAnimation();
};

}  // namespace game
