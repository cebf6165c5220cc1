/*
 * Turns a sprite name, a colour and fill settings into UI geometry. Populate finds the sprite in
 * the atlas, multiplies the colour by the context's tint, then lets the image type and the
 * sprite's border pick the geometry builder.
 */
#include "engine/ui/Image.h"

#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Image) {
    b.Field("sprite", &Image::sprite);
    b.Field("imageType", &Image::type);  // "type" names the component in layout files
    b.Field("fillMethod", &Image::fillMethod);
    b.Field("fillOrigin", &Image::fillOrigin);
    b.Field("fillAmount", &Image::fillAmount);
    b.Field("fillClockwise", &Image::fillClockwise);
    b.Field("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
}

void Image::Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) {
    const UiSprite& s = ctx.ui.atlas().Sprite(sprite);
    Color c{color.r * ctx.tint.r, color.g * ctx.tint.g, color.b * ctx.tint.b, color.a * ctx.tint.a};
    uint32_t rgba = PackRgba(c.r, c.g, c.b, c.a);
    // A multiplier of 2 gives 0.5 local units per sprite pixel; zero or a negative value falls
    // back to 1, which also avoids dividing by zero.
    float unitsPerPixel = pixelsPerUnitMultiplier > 0 ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
    switch (type) {
        case ImageType::Filled:
            UiGeometry::AddFilled(out, rect, s, fillMethod, fillOrigin, fillAmount, fillClockwise,
                                  s.HasBorder() && fillMethod != FillMethod::Radial360, unitsPerPixel, rgba);
            break;
        case ImageType::Sliced:
            UiGeometry::AddSliced(out, rect, s, unitsPerPixel, rgba);
            break;
        case ImageType::Simple:
        default:
            // A bordered sprite such as "rounded" is sliced even when Simple, since stretching it
            // whole would distort its corners.
            if (s.HasBorder()) UiGeometry::AddSliced(out, rect, s, unitsPerPixel, rgba);
            else UiGeometry::AddSimple(out, rect, s, rgba);
            break;
    }
}

}  // namespace engine
