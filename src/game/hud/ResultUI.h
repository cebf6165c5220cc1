#pragma once
#include "engine/core/Component.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine

namespace game {

/// The end-of-level screen with its reward.
class ResultUI : public engine::Component {
    ENGINE_COMPONENT(ResultUI, engine::Component)
public:
    engine::Ref<engine::SceneObject> successPanel;
    engine::Ref<engine::SceneObject> failPanel;
    engine::Ref<engine::SceneObject> failMask;
    engine::Ref<engine::Text> rewardText;
    /// Money offered for a won level.
    int reward = 0;

    void OnStart() override;
    void ShowResult(bool isSuccess);
    void Next();
    void Next_();
    void Retry();
};

}  // namespace game
