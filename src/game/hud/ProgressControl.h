#pragma once
#include "engine/core/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace game {

/// A single progress bar with a "current/total" text.
class ProgressControl : public engine::Component {
    ENGINE_COMPONENT(ProgressControl, engine::Component)
public:
    engine::Ref<engine::Image> progressImg;
    engine::Ref<engine::Text> progressText;
    float curProgress = 0;
    int totalValue = 0;

    void OnCreate() override;
    void Show();
    void Hide();
    void InitProgress(int total);
    /// Animates toward cur / total (the fill stays for a total of 0), then rewrites the text.
    void UpdateProgress(int cur);

private:
    void WriteText();
    engine::Routine FillThenWrite(float target);
};

}  // namespace game
