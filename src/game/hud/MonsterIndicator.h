#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace game {

class PlayUI;

/// On an enemy spawner: a HUD widget marking where its next group comes from and how much of the
/// wait is left, on the spot when it is on screen, at an inset screen frame pointing at it otherwise.
class MonsterIndicator final : public engine::Component {
    ENGINE_COMPONENT(MonsterIndicator, engine::Component)
public:
    engine::Ref<engine::SceneObject> enemyPos;
    /// The widget's arrow (its child 1).
    engine::Ref<engine::SceneObject> lockTarget;
    /// The waiting-time fill (the image on its child 0).
    engine::Ref<engine::Image> showTime;
    bool isShow = false;
    /// The screen centre.
    engine::Vec3 APoint{0, 0, 0};
    /// The watched point on screen (z the depth).
    engine::Vec3 BPoint{0, 0, 0};
    /// The last frame crossing found.
    engine::Vec3 target{0, 0, 0};
    engine::Vec2 la{0, 0}, lb{0, 0}, ra{0, 0}, rb{0, 0};
    /// Horizontal inset of the frame, shared by all indicators.
    static inline float viewLerp = 0;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;

    /// Takes a widget from the HUD.
    void InitIndicator();
    void Show();
    void Hide();
    /// The fill of the waiting time, 1 down to 0.
    void UpdataProgress(float value);

    void UpdateIndicator();
    /// Strictly inside the screen; the depth is not looked at, so a point behind the camera whose
    /// mirrored projection falls inside counts too.
    static bool IsOnScreen(engine::Vec3 screenPoint, float W, float H);
    static void UILookAt(engine::SceneObject* ctrlObj, engine::Vec3 dir, engine::Vec3 lookAxis);
    void OnLinearAlgebra(engine::Vec3 pos1, engine::Vec3 pos2);
    /// Crossing of the line p1-p2 with the frame line p3-p4, kept in `target`.
    bool GetPoint(engine::Vec2 pos1, engine::Vec2 pos2, engine::Vec2 pos3, engine::Vec2 pos4);
    /// Whether p3 lies on the segment p1-p2.
    bool GetOnLine(engine::Vec2 pos1, engine::Vec2 pos2, engine::Vec2 pos3) const;

private:
    /// `onSpot`: the spawner itself is on screen and the widget marks it.
    void Place(engine::Vec3 screenPoint, bool onSpot);
    float width_ = 0, height_ = 0;
    engine::Ref<PlayUI> hud_;
};

}  // namespace game
