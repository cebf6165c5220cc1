#include "engine/ui/Text.h"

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
}

void Text::Populate(UiMesh& out, const UiRect& rect, const UiBuildContext& ctx) {
    UiTextStyle style;
    style.fontSize = static_cast<float>(fontSize);
    style.pixelsPerUnit = ctx.pixelsPerUnit;
    style.alignment = alignment;
    style.lineSpacing = lineSpacing;
    style.rgba = PackRgba(color.r * ctx.tint.r, color.g * ctx.tint.g, color.b * ctx.tint.b, color.a * ctx.tint.a);
    style.outlineWidth = outlineWidth;
    style.outlineRgba = PackRgba(outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a * ctx.tint.a);
    ctx.ui.font().Build(out, text, rect, style, ctx.ui.atlas());
}

Vec2 Text::PreferredSize() {
    UiSystem& ui = MainLoop::Current().GetSystem<UiSystem>();
    UiTextStyle style;
    style.fontSize = static_cast<float>(fontSize);
    style.lineSpacing = lineSpacing;
    return ui.font().Measure(text, style, ui.atlas());
}

}  // namespace engine
