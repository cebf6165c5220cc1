#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class SceneObject;
}  // namespace engine

namespace game {

/// An edge label: shown at the screen edge toward a target that is out of view.
class Test final : public engine::Component {
    ENGINE_COMPONENT(Test, engine::Component)
public:
    engine::Ref<engine::SceneObject> go;
    engine::Ref<engine::SceneObject> targetGo;
    engine::Ref<engine::Image> labelUI_img;
    float labelUI_HalfWidth = 0;
    float labelUI_HalfHeight = 0;
    /// The ends of the chosen screen edge.
    engine::Vec2 v3{0, 0}, v4{0, 0};

    void OnStart() override;
    void OnAfterFrame() override;

    /// In front of the camera and inside its view.
    bool IsInView(engine::Vec3 worldPos) const;
    /// Chooses the edge toward the target and turns the label to it.
    void GetV3AndV4();
    /// Where the screen line through two world points crosses the edge e1-e2, in the HUD canvas's space.
    engine::Vec2 CalculateCrossPoint(engine::Vec3 p, engine::Vec3 q, engine::Vec2 e1, engine::Vec2 e2) const;
    /// The same crossing in screen pixels, clamped to the screen; (0, 0) for parallel lines.
    static engine::Vec2 CrossOnScreen(engine::Vec2 s1, engine::Vec2 s2, engine::Vec2 e1, engine::Vec2 e2, float W,
                                      float H);
};

}  // namespace game
