/*
 * Checks the meshes built for filled, sliced and radial images, and the atlas that supplies their
 * sprites and glyph space. The geometry calls append to a mesh, so a test clears it between cases
 * and then judges the result by area, outer bounds and texture coordinates. The atlas tests read
 * pixels back, and show that clearing the glyphs keeps the shapes and that two atlases do not
 * write into each other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/UiMesh.h"

using namespace engine;

namespace {

// The rect is off the origin and twice as wide as it is high, so a mix-up of axes or a forgotten
// offset shows in the numbers.
struct GeometryTest : ::testing::Test {
    UiAtlas atlas;
    UiMesh mesh;
    const UiRect rect{100, 200, 80, 40};
    const UiSprite& white() { return atlas.White(); }

    Vec2 MinPos() const {
        Vec2 m{1e9f, 1e9f};
        for (auto& v : mesh.vertices) m = glm::min(m, v.position);
        return m;
    }
    Vec2 MaxPos() const {
        Vec2 m{-1e9f, -1e9f};
        for (auto& v : mesh.vertices) m = glm::max(m, v.position);
        return m;
    }
};

TEST_F(GeometryTest, HorizontalAndVerticalFillsCutTheRectFromTheirOrigin) {
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        UiRect expected;
    };
    // For example, a quarter of the 80-unit width is 20, which from the right starts at 100 + 80 -
    // 20 = 160. Three quarters of the 40-unit height from the top is 30, starting at y 210.
    const Case cases[] = {
        {FillMethod::Horizontal, FillOrigin::Left, 0.25f, {100, 200, 20, 40}},
        {FillMethod::Horizontal, FillOrigin::Right, 0.25f, {160, 200, 20, 40}},
        {FillMethod::Vertical, FillOrigin::Bottom, 0.5f, {100, 200, 80, 20}},
        {FillMethod::Vertical, FillOrigin::Top, 0.75f, {100, 210, 80, 30}},
        {FillMethod::Horizontal, FillOrigin::Left, 1.7f, {100, 200, 80, 40}},  // clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "method " << int(c.method) << " origin " << c.origin << " amount " << c.amount);
        mesh.Clear();
        UiGeometry::AddFilled(mesh, rect, atlas.Sprite("circle"), c.method, c.origin, c.amount, true, false, 1, 0xffffffff);
        // Area and bounds together pin the shape down: the bounds alone would miss a hole, and the
        // area alone would miss a shift.
        EXPECT_FLOAT_EQ(mesh.Area(), c.expected.width * c.expected.height);
        EXPECT_EQ(MinPos(), c.expected.min());
        EXPECT_EQ(MaxPos(), c.expected.max());
    }
    mesh.Clear();
    UiGeometry::AddFilled(mesh, rect, white(), FillMethod::Horizontal, 0, 0.0f, true, false, 1, 0xffffffff);
    // A zero fill must add no triangles at all, not a quad of zero width.
    EXPECT_TRUE(mesh.indices.empty());
}

TEST_F(GeometryTest, HorizontalFillTakesTheMatchingPartOfTheSprite) {
    const UiSprite& circle = atlas.Sprite("circle");
    UiGeometry::AddFilled(mesh, rect, circle, FillMethod::Horizontal, FillOrigin::Left, 0.25f, true, false, 1, 0xffffffff);
    // The texture is cut along with the rect, not squeezed into it, so the edge at x 120 shows the
    // sprite's quarter point.
    float uQuarter = circle.region.uvMin.x + (circle.region.uvMax.x - circle.region.uvMin.x) * 0.25f;
    for (auto& v : mesh.vertices) {
        if (v.position.x == 120) { EXPECT_FLOAT_EQ(v.uv.x, uQuarter); }
        if (v.position.x == 100) { EXPECT_FLOAT_EQ(v.uv.x, circle.region.uvMin.x); }
    }
}

TEST_F(GeometryTest, SlicedFillKeepsCornersAndCutsThroughThem) {
    // 200 x 60 rounded bar: 24-unit corners; a 5% fill (10 units) ends inside the left corner column.
    const UiSprite& rounded = atlas.Sprite("rounded");
    UiRect bar{0, 0, 200, 60};
    UiGeometry::AddFilled(mesh, bar, rounded, FillMethod::Horizontal, 0, 0.05f, true, true, 1, 0xffffffff);
    EXPECT_FLOAT_EQ(mesh.Area(), 10 * 60);
    // One unit covers one sprite pixel inside a corner, so the cut falls 10 pixels into the sprite
    // and not at 5% of its width.
    float s = 10.0f / 24.0f * 24.0f / rounded.region.width;  // 10 units into a 24-pixel border
    float uExpected = rounded.region.uvMin.x + (rounded.region.uvMax.x - rounded.region.uvMin.x) * s;
    for (auto& v : mesh.vertices)
        if (v.position.x == 10) { EXPECT_NEAR(v.uv.x, uExpected, 1e-6); }
    // Full sliced: 9 pieces, the corner columns exactly 24 units wide.
    mesh.Clear();
    // The three columns and three rows give nine quads of six indices. The inner column edges lie
    // at 24 and 200 - 24 = 176.
    UiGeometry::AddSliced(mesh, bar, rounded, 1, 0xffffffff);
    EXPECT_EQ(mesh.indices.size(), 9u * 6);
    EXPECT_FLOAT_EQ(mesh.Area(), 200 * 60);
    bool hasCornerEdge = false;
    for (auto& v : mesh.vertices) hasCornerEdge |= v.position.x == 24 || v.position.x == 176;
    EXPECT_TRUE(hasCornerEdge);
}

// Two 24-unit corners need 48 units and the rect has 30, so they must shrink. The exact area shows
// that the columns do not overlap.
TEST_F(GeometryTest, SlicedCornersShrinkToFitASmallRect) {
    UiGeometry::AddSliced(mesh, {0, 0, 30, 100}, atlas.Sprite("rounded"), 1, 0xffffffff);
    for (auto& v : mesh.vertices) {
        EXPECT_GE(v.position.x, 0);
        EXPECT_LE(v.position.x, 30);
    }
    EXPECT_FLOAT_EQ(mesh.Area(), 30 * 100);
}

// Direction of the fan's last boundary point, in the rect's normalised square, as a math angle.
float EndAngle(const UiMesh& m, const UiRect& r) {
    const UiMeshVertex& c = m.vertices.front();
    const UiMeshVertex& e = m.vertices.back();
    float dx = (e.position.x - c.position.x) / r.width, dy = (e.position.y - c.position.y) / r.height;
    float a = std::atan2(dy, dx) * 180.0f / 3.14159265f;
    return a < 0 ? a + 360 : a;
}

TEST_F(GeometryTest, RadialFillSweepsFromItsOriginInTheChosenDirection) {
    struct Case {
        int origin;
        bool clockwise;
        float amount;
        float endAngle;      // math degrees, from +x counter-clockwise
        float areaFraction;  // of the rect
        int vertices;        // centre + boundary points
    };
    // The sweep is the amount times 360 degrees from the origin's angle. From the top (90), 0.999
    // clockwise is 359.64 degrees, which ends at -269.64, or 90.36. Each corner passed adds a
    // vertex, so that row has the centre, the top, four corners and the end: seven.
    const Case cases[] = {
        {FillOrigin::RadialTop, true, 0.125f, 45, 0.125f, 3},     // to the top-right corner
        {FillOrigin::RadialTop, true, 0.25f, 0, 0.25f, 4},        // corner passed: centre, top, corner, right
        {FillOrigin::RadialTop, false, 0.25f, 180, 0.25f, 4},
        {FillOrigin::RadialBottom, true, 0.5f, 90, 0.5f, 5},
        {FillOrigin::RadialRight, true, 0.75f, 90, 0.75f, 6},
        {FillOrigin::RadialLeft, true, 0.375f, 45, 0.375f, 4},   // left, top-left corner, top-right corner
        {FillOrigin::RadialTop, true, 0.999f, 90.36f, 0.999f, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << c.origin << " cw " << c.clockwise << " amount " << c.amount);
        mesh.Clear();
        UiGeometry::AddFilled(mesh, rect, white(), FillMethod::Radial360, c.origin, c.amount, c.clockwise, false, 1,
                              0xffffffff);
        // Stops the test on a wrong count, since the checks below read the first and last vertex.
        ASSERT_EQ(static_cast<int>(mesh.vertices.size()), c.vertices);
        EXPECT_EQ(mesh.vertices.front().position, rect.center());
        EXPECT_NEAR(EndAngle(mesh, rect), c.endAngle, 0.05f);
        EXPECT_NEAR(mesh.Area(), c.areaFraction * rect.width * rect.height, 1.0f);
        for (auto& v : mesh.vertices) EXPECT_TRUE(rect.Contains(v.position));
    }
}

TEST_F(GeometryTest, RadialFillAtTheEndsIsEmptyOrWhole) {
    UiGeometry::AddFilled(mesh, rect, white(), FillMethod::Radial360, 2, 0, true, false, 1, 0xffffffff);
    EXPECT_TRUE(mesh.vertices.empty());
    UiGeometry::AddFilled(mesh, rect, white(), FillMethod::Radial360, 2, 1, true, false, 1, 0xffffffff);
    // A full circle must cover the whole rect, corners included.
    EXPECT_FLOAT_EQ(mesh.Area(), rect.width * rect.height);
}

TEST(UiAtlasTest, ShapesAreDrawnAndGlyphSpaceStartsOver) {
    UiAtlas atlas(512);
    // Reads the alpha byte of one pixel at a fraction of the sprite, measured from its
    // bottom-left. The image stores its top row first, hence the 1 - ft.
    auto alphaAt = [&](const UiSprite& s, float fs, float ft) {
        int x = s.region.x + static_cast<int>(fs * (s.region.width - 1));
        int y = s.region.y + static_cast<int>((1 - ft) * (s.region.height - 1));  // row 0 is the top
        return atlas.image().pixels[(static_cast<size_t>(y) * atlas.size() + x) * 4 + 3];
    };
    const UiSprite& circle = atlas.Sprite("circle");
    EXPECT_EQ(alphaAt(circle, 0.5f, 0.5f), 255);
    EXPECT_EQ(alphaAt(circle, 0.0f, 0.0f), 0);
    const UiSprite& ring = atlas.Sprite("ring");
    EXPECT_EQ(alphaAt(ring, 0.5f, 0.5f), 0);
    EXPECT_EQ(alphaAt(ring, 0.5f, 0.98f), 255);
    const UiSprite& arrow = atlas.Sprite("arrow");
    EXPECT_EQ(alphaAt(arrow, 0.5f, 0.95f), 255);  // tip at the top
    EXPECT_EQ(alphaAt(arrow, 0.05f, 0.1f), 0);
    EXPECT_EQ(alphaAt(atlas.Sprite("rounded"), 0.0f, 0.0f), 0);
    EXPECT_EQ(alphaAt(atlas.Sprite("rounded"), 0.5f, 0.0f), 255);
    EXPECT_TRUE(atlas.Sprite("rounded").HasBorder());
    // An unknown name gives the white sprite itself, so callers get something they can draw.
    EXPECT_EQ(&atlas.Sprite("no such"), &atlas.White());
    EXPECT_EQ(&atlas.Sprite(""), &atlas.White());

    UiAtlasRegion r;
    int allocated = 0;
    while (atlas.AllocateGlyph(40, 40, r)) ++allocated;
    EXPECT_GT(allocated, 20);
    // The loop above ran until the atlas had no room left, so the next allocation can succeed only
    // if clearing really frees the space.
    atlas.ClearGlyphs();
    EXPECT_TRUE(atlas.AllocateGlyph(40, 40, r));
    // New glyphs must start below the circle, or they would overwrite a shape that sprites still
    // point to.
    EXPECT_GE(r.y, circle.region.y + circle.region.height);  // shapes kept
    EXPECT_EQ(alphaAt(circle, 0.5f, 0.5f), 255);
}

// Atlases of one size start from the same drawn shapes; each must still own its pixels and glyph space.
TEST(UiAtlasTest, AtlasesOfOneSizeShareNothingButTheirStart) {
    UiAtlas first(256);
    UiAtlasRegion r;
    ASSERT_TRUE(first.AllocateGlyph(8, 8, r));
    // One coverage byte for each pixel of the 8 x 8 region, all fully opaque.
    const std::vector<unsigned char> coverage(64, 255);
    first.WriteCoverage(r, coverage.data(), 8);
    // Index of the alpha byte of the region's first pixel, with four bytes to a pixel.
    const size_t at = (static_cast<size_t>(r.y) * first.size() + r.x) * 4 + 3;
    ASSERT_EQ(first.image().pixels[at], 255);

    UiAtlas second(256);
    EXPECT_EQ(second.image().pixels[at], 0) << "a later atlas starts without the first one's glyphs";
    UiAtlasRegion r2;
    ASSERT_TRUE(second.AllocateGlyph(8, 8, r2));
    // The same position as in the first atlas shows that the glyph taken there did not use up
    // space here.
    EXPECT_EQ(r2.x, r.x) << "and with all of its glyph space";
    EXPECT_EQ(r2.y, r.y);
    EXPECT_EQ(second.Sprite("circle").region.x, first.Sprite("circle").region.x);
    EXPECT_EQ(second.image().pixels.size(), first.image().pixels.size());

    second.ClearGlyphs();
    EXPECT_EQ(first.image().pixels[at], 255) << "clearing one leaves the other";
    EXPECT_EQ(UiAtlas(128).size(), 128);
}

}  // namespace
