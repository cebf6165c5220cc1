#pragma once
// Geometry of UI elements in their own rectangle's space, before it is placed on the screen.
#include <cstdint>
#include <vector>

#include "engine/ui/UiAtlas.h"
#include "engine/ui/UiTypes.h"

namespace engine {

struct UiMeshVertex {
    Vec2 position;
    Vec2 uv;
    uint32_t rgba;
};

/// Triangles in local units, one texture (the atlas).
struct UiMesh {
    std::vector<UiMeshVertex> vertices;
    std::vector<uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
    /// Axis-aligned quad; uv given at the bottom-left and top-right corners.
    void AddQuad(Vec2 min, Vec2 max, Vec2 uvBottomLeft, Vec2 uvTopRight, uint32_t rgba);
    /// Convex polygon as a fan around its first vertex.
    void AddFan(const UiMeshVertex* points, int count);
    /// Sum of the triangles' areas (tests and fill checks).
    float Area() const;
};

/// Texture coordinate of a point of a sprite: s, t in 0..1 from its left and bottom.
Vec2 SpriteUv(const UiSprite& sprite, float s, float t);

namespace UiGeometry {

/// The sprite stretched over the rect.
void AddSimple(UiMesh& out, const UiRect& rect, const UiSprite& sprite, uint32_t rgba);
/// Corners of `border` sprite pixels each drawn `unitsPerPixel` units wide (shrunk to fit small rects),
/// the middle stretched.
void AddSliced(UiMesh& out, const UiRect& rect, const UiSprite& sprite, float unitsPerPixel, uint32_t rgba);
/// The part of a simple or sliced sprite that a fill shows. Horizontal and vertical fills cut the
/// rect; Radial360 sweeps clockwise (or not) from the origin's edge midpoint around the centre, the
/// angle measured in the rect's normalised square so 0.125 always reaches a corner.
void AddFilled(UiMesh& out, const UiRect& rect, const UiSprite& sprite, FillMethod method, int origin,
               float amount, bool clockwise, bool sliced, float unitsPerPixel, uint32_t rgba);

}  // namespace UiGeometry

}  // namespace engine
