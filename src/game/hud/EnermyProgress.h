#pragma once
#include <vector>

#include "engine/core/Component.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine

namespace game {

/// The HUD's wave progress bar, one segment per wave.
class EnermyProgress : public engine::Component {
    ENGINE_COMPONENT(EnermyProgress, engine::Component)
public:
    std::vector<engine::Ref<engine::SceneObject>> progressList;
    std::vector<engine::Ref<engine::Image>> progressPartList;
    /// Enemies of each wave, in wave order; never cleared.
    std::vector<int> enermyPart;
    int currentPart = 0;

    /// Shows the first `count` segments and the bar.
    void InitProgressCount(int count);
    void Show();
    void Hide();
    void AddPart(int count);
    /// Fills segment `part` toward currentKill / its wave size (unchanged for a wave of 0).
    void UpdateProgressPart(int part, int currentKill);
    /// Whole-bar form from a total kill count.
    void UpdateProgressPart(int killCount);

private:
    void Animate(int index, float target);
};

}  // namespace game
