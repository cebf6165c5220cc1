/*
 * Appends triangles for sprites drawn whole, sliced by their borders, or partly filled, in the
 * element's local units. Straight fills pass through steps: SlicedPieces splits the rectangle,
 * ClipPiece trims the parts and EmitPieces turns what remains into quads. A partial radial fill
 * builds one polygon around the centre instead. Places within a sprite are carried as s and t from
 * its bottom-left corner, and SpriteUv turns them into atlas coordinates.
 */
#include "engine/ui/UiMesh.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Corners run counter-clockwise from the bottom-left. Indices are offset by the vertices already
// present: after 8 vertices they are 8, 9, 10, 8, 10, 11.
void UiMesh::AddQuad(Vec2 min, Vec2 max, Vec2 uvBottomLeft, Vec2 uvTopRight, uint32_t rgba) {
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.push_back({{min.x, min.y}, {uvBottomLeft.x, uvBottomLeft.y}, rgba});
    vertices.push_back({{max.x, min.y}, {uvTopRight.x, uvBottomLeft.y}, rgba});
    vertices.push_back({{max.x, max.y}, {uvTopRight.x, uvTopRight.y}, rgba});
    vertices.push_back({{min.x, max.y}, {uvBottomLeft.x, uvTopRight.y}, rgba});
    const uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t q : quad) indices.push_back(base + q);
}

// Fewer than three points add nothing, not even vertices. Five points give the triangles 0-1-2,
// 0-2-3 and 0-3-4.
void UiMesh::AddFan(const UiMeshVertex* points, int count) {
    if (count < 3) return;
    uint32_t base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), points, points + count);
    for (int i = 1; i + 1 < count; ++i) {
        indices.push_back(base);
        indices.push_back(base + static_cast<uint32_t>(i));
        indices.push_back(base + static_cast<uint32_t>(i + 1));
    }
}

// Half the cross product of two sides is a triangle's area; the absolute value makes winding
// irrelevant, and overlapping triangles count separately.
float UiMesh::Area() const {
    float area = 0;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        Vec2 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position,
             c = vertices[indices[i + 2]].position;
        area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) * 0.5f;
    }
    return area;
}

// t rises while v falls, so t = 0 maps to uvMax.y. With v from 0.25 to 0.5, t = 0.25 gives 0.4375.
Vec2 SpriteUv(const UiSprite& sprite, float s, float t) {
    const UiAtlasRegion& r = sprite.region;
    return {r.uvMin.x + (r.uvMax.x - r.uvMin.x) * s, r.uvMax.y + (r.uvMin.y - r.uvMax.y) * t};
}

namespace UiGeometry {

namespace {

// A piece of a sprite: a rect and the sprite coordinates (s, t) of its corners.
struct Piece {
    Vec2 min, max;
    Vec2 stMin, stMax;
};

// At most the nine parts of a sliced sprite; kept on the stack because the HUD is rebuilt every frame.
struct Pieces {
    // push_back does not check the bound. Nine is enough because the grid is three by three and
    // clipping never adds a piece.
    Piece items[9];
    int count = 0;
    void clear() { count = 0; }
    void push_back(const Piece& p) { items[count++] = p; }
    const Piece* begin() const { return items; }
    const Piece* end() const { return items + count; }
};

void SlicedPieces(const UiRect& rect, const UiSprite& sprite, float unitsPerPixel, bool sliced,
                  Pieces& out) {
    out.clear();
    if (!sliced || !sprite.HasBorder()) {
        out.push_back({rect.min(), rect.max(), {0, 0}, {1, 1}});
        return;
    }
    float rw = static_cast<float>(sprite.region.width), rh = static_cast<float>(sprite.region.height);
    float l = sprite.border.x * unitsPerPixel, b = sprite.border.y * unitsPerPixel;
    float r = sprite.border.z * unitsPerPixel, t = sprite.border.w * unitsPerPixel;
    // Corners that do not fit shrink together, as a rounded box smaller than its radius would.
    if (l + r > rect.width && l + r > 0) {
        // Borders of 16 and 16 units in a width of 20 give k = 0.625, so both become 10 and the
        // middle column vanishes.
        float k = rect.width / (l + r);
        l *= k;
        r *= k;
    }
    if (b + t > rect.height && b + t > 0) {
        float k = rect.height / (b + t);
        b *= k;
        t *= k;
    }
    const float xs[4] = {rect.xMin(), rect.xMin() + l, rect.xMax() - r, rect.xMax()};
    const float ys[4] = {rect.yMin(), rect.yMin() + b, rect.yMax() - t, rect.yMax()};
    // These use the full border even when the corners shrank, so the whole corner art is shown,
    // only smaller. A border of 16 in a 64-pixel sprite cuts at 0.25 and 0.75.
    const float ss[4] = {0, sprite.border.x / rw, 1 - sprite.border.z / rw, 1};
    const float ts[4] = {0, sprite.border.y / rh, 1 - sprite.border.w / rh, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            // A side without a border, or a middle squeezed to nothing, leaves an empty cell.
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            out.push_back({{xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {ss[i], ts[j]}, {ss[i + 1], ts[j + 1]}});
        }
}

void EmitPieces(UiMesh& out, const Pieces& pieces, const UiSprite& sprite, uint32_t rgba) {
    for (const Piece& p : pieces)
        out.AddQuad(p.min, p.max, SpriteUv(sprite, p.stMin.x, p.stMin.y), SpriteUv(sprite, p.stMax.x, p.stMax.y), rgba);
}

// Cuts a piece to [lo, hi] along one axis, interpolating its sprite coordinates.
bool ClipPiece(Piece& p, int axis, float lo, float hi) {
    float a = p.min[axis], b = p.max[axis];
    float na = std::max(a, lo), nb = std::min(b, hi);
    // This also turns away pieces of zero length, so span is above zero in the divisions below.
    if (nb <= na) return false;
    float sa = p.stMin[axis], sb = p.stMax[axis];
    float span = b - a;
    p.stMin[axis] = sa + (sb - sa) * (na - a) / span;
    // A piece from 0 to 10 with s from 0 to 1, cut at 4, ends at s = 0.4, so the picture is cut
    // off and not squeezed.
    p.stMax[axis] = sa + (sb - sa) * (nb - a) / span;
    p.min[axis] = na;
    p.max[axis] = nb;
    return true;
}

// fmod keeps the sign of its argument, so -90 comes out as -90 and is lifted to 270.
float WrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// The point of the square [0,1]^2 boundary seen from its centre at `degrees`.
Vec2 SquareBoundary(float degrees) {
    float rad = degrees * 3.14159265358979f / 180.0f;
    Vec2 d{std::cos(rad), std::sin(rad)};
    // The direction is stretched until its larger part reaches 0.5: 0 degrees gives (1, 0.5) and
    // 45 degrees the corner (1, 1).
    float k = 0.5f / std::max(std::fabs(d.x), std::fabs(d.y));
    return Vec2{0.5f, 0.5f} + d * k;
}

}  // namespace

void AddSimple(UiMesh& out, const UiRect& rect, const UiSprite& sprite, uint32_t rgba) {
    out.AddQuad(rect.min(), rect.max(), SpriteUv(sprite, 0, 0), SpriteUv(sprite, 1, 1), rgba);
}

void AddSliced(UiMesh& out, const UiRect& rect, const UiSprite& sprite, float unitsPerPixel, uint32_t rgba) {
    Pieces pieces;
    SlicedPieces(rect, sprite, unitsPerPixel, true, pieces);
    EmitPieces(out, pieces, sprite, rgba);
}

void AddFilled(UiMesh& out, const UiRect& rect, const UiSprite& sprite, FillMethod method, int origin,
               float amount, bool clockwise, bool sliced, float unitsPerPixel, uint32_t rgba) {
    amount = Clamp01(amount);
    if (amount <= 0 || rect.width <= 0 || rect.height <= 0) return;
    if (method == FillMethod::Horizontal || method == FillMethod::Vertical) {
        Pieces pieces;
        // Slicing comes before the cut, so the corners keep their size as the bar shortens.
        SlicedPieces(rect, sprite, unitsPerPixel, sliced, pieces);
        int axis = method == FillMethod::Horizontal ? 0 : 1;
        float lo = rect.min()[axis], hi = rect.max()[axis], len = (hi - lo) * amount;
        // Origin 1 fills from the right or top, other values from the left or bottom. For 0 to 100
        // at 0.3 that keeps 70 to 100 or 0 to 30.
        float cutLo = origin == 1 ? hi - len : lo, cutHi = origin == 1 ? hi : lo + len;
        Pieces kept;
        for (Piece p : pieces)
            if (ClipPiece(p, axis, cutLo, cutHi)) kept.push_back(p);
        EmitPieces(out, kept, sprite, rgba);
        return;
    }
    // A full turn needs no polygon. This is also the only radial case that honours slicing; a
    // partial sweep stretches the plain sprite.
    if (amount >= 1) {
        sliced ? AddSliced(out, rect, sprite, unitsPerPixel, rgba) : AddSimple(out, rect, sprite, rgba);
        return;
    }
    static const float kStart[4] = {270.0f, 0.0f, 90.0f, 180.0f};  // bottom, right, top, left
    float start = kStart[std::min(std::max(origin, 0), 3)];
    float sweep = amount * 360.0f;
    float sign = clockwise ? -1.0f : 1.0f;

    // At most seven are used: the centre, the start, four corners and the end.
    UiMeshVertex fan[8];
    int n = 0;
    auto push = [&](Vec2 st) {
        fan[n++] = {{rect.x + st.x * rect.width, rect.y + st.y * rect.height}, SpriteUv(sprite, st.x, st.y), rgba};
    };
    push({0.5f, 0.5f});
    push(SquareBoundary(start));
    // Corners passed on the way, nearest first.
    float offsets[4];
    // The distance to each corner along the sweep. Counter-clockwise from 270 they are 45, 135,
    // 225 and 315, so a half fill passes the first two. Leaving a corner out would cut it off with
    // a straight edge.
    for (int i = 0; i < 4; ++i) offsets[i] = WrapDegrees(sign * (45.0f + 90.0f * i - start));
    std::sort(offsets, offsets + 4);
    for (float off : offsets)
        if (off > 0 && off < sweep) push(SquareBoundary(start + sign * off));
    push(SquareBoundary(start + sign * sweep));
    // Past half a turn the shape is no longer convex, but the fan still fits because it starts at
    // the centre, which sees the whole outline.
    out.AddFan(fan, n);
}

}  // namespace UiGeometry

}  // namespace engine
