#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

/// A sprite (a shape drawn by the UI: "rounded", "circle", "ring", "arrow", "coin", or "" for a plain
/// block) tinted by colour, whole or filled.
class Image final : public Graphic {
    ENGINE_COMPONENT(Image, Graphic)
public:
    std::string sprite;
    /// Simple stretches the sprite but keeps the corners of sprites that have them ("rounded");
    /// Sliced always keeps corners; Filled shows fillAmount of it. Layout files call it "imageType".
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    /// Larger values draw the corners of sliced sprites smaller.
    float pixelsPerUnitMultiplier = 1;

    void Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) override;
};

}  // namespace engine
