#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "game/hud/Line2D.h"

namespace engine {
class Camera;
class RectTransform;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class PlayUI;

/// A HUD tip with a distance label where the segment from one object to another leaves an inset
/// screen frame.
class ScreenEdgeTips final : public engine::Component {
    ENGINE_COMPONENT(ScreenEdgeTips, engine::Component)
public:
    engine::Ref<engine::Text> distanceLabel;
    /// The rectangle in whose local space the tip is placed.
    engine::Ref<engine::RectTransform> directContainer;
    /// Width kept clear at the screen's edges: the tip's frame is inset by half of it.
    float prefabWidth = 0;
    engine::Ref<engine::SceneObject> fromHero;
    engine::Ref<engine::SceneObject> toHero;
    engine::Ref<engine::Camera> mainCamera;
    /// The camera of the HUD canvas; none for a screen-space canvas.
    engine::Ref<engine::Camera> uicamera;
    /// The inset frame: left, top, right, bottom.
    std::vector<Line2D> screenLines;
    /// Fade the tip out while its target itself is in view (the target shows its own marker).
    bool hideOverTarget = false;

    void OnStart() override;
    void OnFrame() override { UpdateImp(); }

    bool PointIsInScreen(engine::Vec2 pos) const;
    engine::Vec2 WorldToScreenPoint(engine::Vec3 pos) const;
    void UpdateImp();
    /// The label for a distance: rounded half to even, then "米".
    static std::string DistanceText(double distance);

private:
    void PlaceAt(engine::Vec2 screenPoint, engine::Vec2 offset);
    void SetShown(bool shown);
    engine::Ref<PlayUI> hud_;
};

}  // namespace game
