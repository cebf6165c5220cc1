#pragma once
#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiTypes.h"

namespace engine {

/// The rectangle of a UI element, beside its Transform. The Transform's local position is the pivot's
/// place in the parent's rectangle space; the anchored position is that place measured from the anchor
/// reference (the point between the anchors chosen by the pivot), so moving the Transform (tweens,
/// SetPosition) and setting the anchored position stay in step. On a screen-space canvas world
/// positions are screen pixels.
class RectTransform final : public Component {
    ENGINE_COMPONENT(RectTransform, Component)
public:
    Vec2 anchorMin{0.5f, 0.5f};  ///< fractions of the parent's rect
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};      ///< fraction of this rect
    Vec2 sizeDelta{100, 100};    ///< size beyond the anchors' span, local units

    Vec2 anchoredPosition();
    void SetAnchoredPosition(Vec2 p);

    /// Size in local units: the parent's size times the anchors' span, plus sizeDelta.
    Vec2 size() const;
    /// This rect in its own local space (the pivot at the origin).
    UiRect rect() const;
    /// The parent's rectangle that the anchors refer to (this object's own rect when it is a root).
    RectTransform* parentRect() const;

    /// Corners in world space: bottom-left, top-left, top-right, bottom-right.
    void GetWorldCorners(Vec3 out[4]) const;

    /// Brings anchoredPosition and the Transform's local position into step (done by the UI each frame
    /// and whenever the anchored position is read).
    void Sync();
    /// Sync for a walk down the tree that already has the parent rect (or none) and its size; returns
    /// this rect's size for the children.
    Vec2 SyncWithin(const RectTransform* parent, Vec2 parentSize);
    /// A root canvas's size, set by the UI system; the scene's own sizeDelta is ignored then.
    void SetDrivenSize(Vec2 size);
    void ClearDrivenSize() { driven_ = false; }

    void OnCreate() override;

private:
    Vec2 SizeWithin(const RectTransform* parent, Vec2 parentSize) const;
    UiRect RectOfSize(Vec2 s) const { return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y}; }
    Vec2 anchored_{0, 0};
    Vec2 lastLocal_{0, 0};
    Vec2 lastReference_{0, 0};
    bool synced_ = false;
    bool driven_ = false;
    Vec2 drivenSize_{0, 0};
};

}  // namespace engine
