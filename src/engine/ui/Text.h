#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

/// A label in DejaVu Sans Bold; '\n' breaks lines.
class Text final : public Graphic {
    ENGINE_COMPONENT(Text, Graphic)
public:
    Text() { raycastTarget = false; }
    std::string text;
    int fontSize = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
    float lineSpacing = 1;
    /// Local units; 0 draws no outline.
    float outlineWidth = 0;
    Color outlineColor = Color::Black();
    /// A text wider or taller than its rect is drawn smaller to fit (counters that can grow long).
    bool shrinkToFit = false;

    void Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) override;
    /// Width and height the text takes, in local units.
    Vec2 PreferredSize();
};

}  // namespace engine
