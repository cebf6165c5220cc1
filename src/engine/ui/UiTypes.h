#pragma once
// Small value types and enums shared by the UI components. Enum values are the integers layout files use.
#include "engine/core/Math.h"

namespace engine {

/// An axis-aligned rectangle; x, y is the bottom-left corner.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMin() const { return x; }
    float yMin() const { return y; }
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const UiRect&) const = default;
};

enum class RenderMode { ScreenSpace = 0, WorldSpace = 1 };

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };
/// Where a fill starts (an int, as in layout files): Horizontal Left 0 / Right 1; Vertical Bottom 0 /
/// Top 1; Radial360 Bottom 0, Right 1, Top 2, Left 3.
namespace FillOrigin {
inline constexpr int Left = 0, Right = 1, Bottom = 0, Top = 1;
inline constexpr int RadialBottom = 0, RadialRight = 1, RadialTop = 2, RadialLeft = 3;
}  // namespace FillOrigin

enum class TextAnchor {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

}  // namespace engine
