#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace game {

/// A short message that fades in, holds and fades out.
class Toast : public engine::Component {
    ENGINE_COMPONENT(Toast, engine::Component)
public:
    float fadeDuration = 0.2f;
    engine::Ref<engine::CanvasGroup> cg;
    engine::Ref<engine::Text> toastText;

    void ShowToast(const std::string& text, float duration);

private:
    engine::Routine ShowToastRoutine(std::string text, float duration);
    engine::Routine fadeInAndOut(bool fadeIn, float duration);
};

}  // namespace game
