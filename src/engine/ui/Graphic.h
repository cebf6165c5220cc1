#pragma once
#include "engine/core/Component.h"
#include "engine/ui/UiMesh.h"

namespace engine {

class UiSystem;
class RectTransform;

/// What a graphic needs to build its geometry.
struct UiBuildContext {
    UiSystem& ui;
    /// Screen pixels per local unit where the graphic is drawn (text picks its glyph size from it).
    float pixelsPerUnit = 1;
    /// Multiplied into the colour (a pressed or disabled button).
    Color tint = Color::White();
};

/// Base of the drawn UI elements (Image, Text): a colour and whether it catches the pointer.
class Graphic : public Component {
    ENGINE_COMPONENT(Graphic, Component)
public:
    Color color = Color::White();
    bool raycastTarget = true;

    /// Geometry in the element's local space (its rect around the pivot).
    virtual void Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) = 0;
    /// Layout rectangle in local space: the RectTransform's, or the parent's when there is none.
    UiRect LocalRect() const;
};

}  // namespace engine
