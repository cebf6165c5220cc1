#pragma once
#include <string>

#include "engine/core/Ref.h"

namespace engine {
class SceneObject;
}

namespace game {

class Toast;

/// Shows messages on the toast under the HUD canvas "Canvas" (its direct child "Toast").
class ToastManager {
public:
    static inline engine::Ref<engine::SceneObject> canvas;
    static inline engine::Ref<engine::SceneObject> theToast;
    static inline engine::Ref<Toast> curToast;

    /// Finds the canvas, the toast and its component again when the stored canvas is gone.
    static void Prepare();
    static void Show(const std::string& text, float duration);
};

}  // namespace game
