/*
 * Draws and measures a label by filling a UiTextStyle from its fields and handing it to the UI's
 * font together with the atlas. Populate builds geometry this way, after an optional measuring
 * pass to shrink the text; PreferredSize measures alone.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/core/TypeRegistry.h"
#include "engine/ui/UiSystem.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Text) {
    b.Field("text", &Text::text);
    b.Field("fontSize", &Text::fontSize);
    b.Field("alignment", &Text::alignment);
    b.Field("lineSpacing", &Text::lineSpacing);
    b.Field("outlineWidth", &Text::outlineWidth);
    b.Field("outlineColor", &Text::outlineColor);
    b.Field("shrinkToFit", &Text::shrinkToFit);
}

void Text::Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) {
    UiTextStyle style;
    style.fontSize = static_cast<float>(fontSize);
    style.pixelsPerUnit = ctx.pixelsPerUnit;
    style.alignment = alignment;
    style.lineSpacing = lineSpacing;
    style.rgba = PackRgba(color.r * ctx.tint.r, color.g * ctx.tint.g, color.b * ctx.tint.b, color.a * ctx.tint.a);
    style.outlineWidth = outlineWidth;
    // The outline fades with the text: an opaque outline on text of alpha 0.5 under a tint of
    // alpha 0.5 gets 0.25. Its red, green and blue ignore the tint.
    style.outlineRgba = PackRgba(outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a * ctx.tint.a);
    if (shrinkToFit && !text.empty()) {
        const Vec2 size = ctx.ui.font().Measure(text, style, ctx.ui.atlas()) + Vec2(2 * outlineWidth);
        // The tighter axis decides: text measuring 200 by 30 in a rect of 100 by 40 gives a scale
        // of 0.5, so font size 28 becomes 14. The shrunk size stops at 1.
        float scale = 1;
        if (size.x > rect.width && size.x > 0) scale = rect.width / size.x;
        if (size.y > rect.height && size.y > 0) scale = std::min(scale, rect.height / size.y);
        style.fontSize = std::max(1.0f, style.fontSize * scale);
    }
    ctx.ui.font().Build(out, text, rect, style, ctx.ui.atlas());
}

// Needs a running loop for the font. Neither the outline nor shrinkToFit enters the result.
Vec2 Text::PreferredSize() {
    UiSystem& ui = MainLoop::Current().GetSystem<UiSystem>();
    UiTextStyle style;
    style.fontSize = static_cast<float>(fontSize);
    style.lineSpacing = lineSpacing;
    return ui.font().Measure(text, style, ui.atlas());
}

}  // namespace engine
