/*
 * Answers edge queries from a copy of the mask's pixels taken at start. IsEdge rejects what the
 * mask cannot answer, maps the position to a pixel index through PositionToIndex and tests that
 * pixel for white. Whenever there is doubt, such as no mask, no size or a position outside, the
 * answer is edge. IndexToPositionXZ goes the other way, from an index to a ground position.
 */
#include "game/hud/BoundaryDetection.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Texture.h"

namespace game {

ENGINE_REGISTER_COMPONENT(BoundaryDetection) {
    b.Field("XLength", &BoundaryDetection::XLength);
    b.Field("ZLength", &BoundaryDetection::ZLength);
    b.Field("edgemask", &BoundaryDetection::edgemask);
}

void BoundaryDetection::OnStart() { ReadMask(); }

void BoundaryDetection::ReadMask() {
    const engine::Texture* mask = edgemask.get();
    if (!mask) {
        engine::Log::Warning("BoundaryDetection '{}' has no edgemask: every position counts as edge",
                             gameObject().name());
        // Clearing the pixels is what makes IsEdge answer true, even if an earlier mask had been
        // read.
        textureWidth = textureHeight = 0;
        maskColors.clear();
        return;
    }
    textureWidth = mask->width();
    textureHeight = mask->height();
    maskColors = mask->GetPixels();
}

// With XLength 100 and a mask 200 pixels wide, x = 50 gives column 0, x = 0 gives 100 and x =
// -49.9 gives 199. Both lengths must be non-zero; IsEdge checks that before it calls.
int BoundaryDetection::PositionToIndex(const engine::Vec3& pos) const {
    const int column = static_cast<int>(std::fabs(pos.x - XLength * 0.5f) * (static_cast<float>(textureWidth) / XLength));
    const int row = static_cast<int>(std::fabs(pos.z - ZLength * 0.5f) * (static_cast<float>(textureHeight) / ZLength));
    return column + textureWidth * row;
}

bool BoundaryDetection::IsEdge(const engine::Vec3& position) const {
    // Written as !(length > 0) so that a NaN length is refused along with zero and negative ones.
    if (maskColors.empty() || !(XLength > 0) || !(ZLength > 0)) return true;
    // Beyond the rectangle the index would mirror back inside or run past the pixels.
    const float hx = XLength * 0.5f, hz = ZLength * 0.5f;
    // The -x and -z borders are excluded because they would map to one column or row past the
    // last. A NaN coordinate fails the comparisons and counts as edge too.
    if (!(position.x > -hx && position.x <= hx && position.z > -hz && position.z <= hz)) return true;
    const int index = PositionToIndex(position);
    if (index < 0 || static_cast<size_t>(index) >= maskColors.size()) return true;
    const engine::Color& c = maskColors[static_cast<size_t>(index)];
    // The match is exact and includes alpha, so a slightly grey or translucent pixel is edge.
    return !(c.r == 1 && c.g == 1 && c.b == 1 && c.a == 1);
}

engine::Vec2 BoundaryDetection::IndexToPositionXZ(int index) const {
    if (textureWidth <= 0) return engine::Vec2(XLength * 0.5f, ZLength * 0.5f);
    // A one-pixel-wide or -high mask has its only column or row at the +x or +z side.
    const float fx = textureWidth > 1 ? static_cast<float>(index % textureWidth) / static_cast<float>(textureWidth - 1) : 0;
    // In a mask 5 wide and 3 high, index 7 is column 2, row 1: both fractions are 0.5, which gives
    // the centre (0, 0). The clamp keeps an index past the last row on the -z side.
    const float fz = textureHeight > 1 ? static_cast<float>(index / textureWidth) / static_cast<float>(textureHeight - 1) : 0;
    const float tx = engine::Clamp01(fx), tz = engine::Clamp01(fz);
    return engine::Vec2(XLength * 0.5f - XLength * tx, ZLength * 0.5f - ZLength * tz);
}

}  // namespace game
