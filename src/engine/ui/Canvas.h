#pragma once
#include "engine/core/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine {

/// The root of a UI tree. Screen space: laid out in reference units and scaled to the screen (the
/// canvas object sits at the screen centre, scaled by scaleFactor, so world positions of its elements
/// are screen pixels). World space: placed by its Transform and drawn through the main camera.
class Canvas final : public Component {
    ENGINE_COMPONENT(Canvas, Component)
public:
    RenderMode renderMode = RenderMode::ScreenSpace;
    /// Higher draws later (on top); world-space canvases always draw before screen-space ones.
    int sortingOrder = 0;
    Vec2 referenceResolution{750, 1334};
    /// 0 scales with the width, 1 with the height, between blends the two logarithmically.
    float matchWidthOrHeight = 0;

    /// Screen pixels per canvas unit of a screen-space canvas for a screen of this size.
    static float ScaleFor(Vec2 screen, Vec2 reference, float match);
    float scaleFactor() const;
    bool isScreenSpace() const { return renderMode == RenderMode::ScreenSpace; }
    /// No canvas above it: laid out and drawn on its own.
    bool IsRoot() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    // Every frame asks each canvas; the answer stays until a parent or a component changes somewhere.
    mutable uint64_t rootKnownAt_ = ~uint64_t{0};
    mutable bool root_ = false;
};

}  // namespace engine
