// The walkable-area mask and the debug outline.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/io/Resources.h"
#include "engine/render/DebugDrawing.h"
#include "engine/render/Texture.h"
#include "game/hud/BoundaryDetection.h"
#include "game/hud/ShowArea.h"
#include "support/TestWorld.h"

using engine::Vec2;
using engine::Vec3;
using game::BoundaryDetection;

namespace {

/// A mask of w x h pixels, white where `inside(column, row)` holds (rows from the bottom).
template <typename F>
std::shared_ptr<engine::Texture> Mask(int w, int h, F inside) {
    // Four bytes per pixel, stored row by row.
    std::vector<uint8_t> rgba(static_cast<size_t>(w * h * 4));
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const uint8_t v = inside(c, r) ? 255 : 0;
            // In a mask 20 wide, column 3 of row 2 is pixel 2 * 20 + 3 = 43 and starts at byte
            // 172.
            uint8_t* p = &rgba[static_cast<size_t>((r * w + c) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    return std::make_shared<engine::Texture>(w, h, std::move(rgba));
}

// Size and mask are set before the frame, because the component reads the mask into its own colour
// table while starting. Passing no mask is allowed.
BoundaryDetection* Make(engine::test::TestWorld& world, float x, float z, std::shared_ptr<engine::Texture> mask) {
    auto* b = world.Create("Boundary")->AddComponent<BoundaryDetection>();
    b->XLength = x;
    b->ZLength = z;
    b->edgemask = std::move(mask);
    world.Frame();
    return b;
}

}  // namespace

TEST(BoundaryDetection, PositionsMapToPixelsFromThePlusXPlusZCorner) {
    engine::test::TestWorld world;
    BoundaryDetection* b = Make(world, 100, 100, Mask(200, 200, [](int, int) { return true; }));
    EXPECT_EQ(b->textureWidth, 200);
    EXPECT_EQ(b->textureHeight, 200);
    EXPECT_EQ(b->maskColors.size(), 200u * 200u);
    EXPECT_EQ(b->PositionToIndex(Vec3(50, 0, 50)), 0);
    // At 2 pixels per unit the centre is 50 units from both borders, which gives column 100 and
    // row 100. Columns grow towards -x and rows towards -z.
    EXPECT_EQ(b->PositionToIndex(Vec3(0, 0, 0)), 100 + 200 * 100);
    // Ten units past the border give column -20, whose sign is dropped, so it lands on column 20
    // just as x = 40 does. An index alone therefore cannot tell whether a position is on the map.
    EXPECT_EQ(b->PositionToIndex(Vec3(60, 0, 0)), b->PositionToIndex(Vec3(40, 0, 0))) << "beyond +x mirrors";
    EXPECT_EQ(b->PositionToIndex(Vec3(49.9f, 7, 49.9f)), 0) << "height is ignored";
    EXPECT_EQ(b->IndexToPositionXZ(0), Vec2(50, 50));
    // The last pixel maps exactly onto the opposite corner, so the 200 pixels span 199 steps of
    // about 0.5025 units.
    EXPECT_EQ(b->IndexToPositionXZ(200 * 200 - 1), Vec2(-50, -50));
    const Vec2 mid = b->IndexToPositionXZ(b->PositionToIndex(Vec3(-20, 0, 30)));
    // The way back is not exact: x = -20 falls in column 140, which returns 50 - 140 * 100 / 199,
    // about -20.35. The tolerance is a little over one pixel. The y of the result holds the world
    // z.
    EXPECT_NEAR(mid.x, -20, 0.6f);
    EXPECT_NEAR(mid.y, 30, 0.6f);
}

TEST(BoundaryDetection, WhiteIsInsideAndEverythingOffTheRectangleIsEdge) {
    engine::test::TestWorld world;
    // 10 x 10 units over 20 x 20 pixels, white only in the +x half (columns 0..9).
    BoundaryDetection* b = Make(world, 10, 10, Mask(20, 20, [](int c, int) { return c < 10; }));
    struct Case {
        const char* where;
        Vec3 at;
        bool edge;
    };
    // With 2 pixels per unit, x = 2 is column 6 and white, and x = -2 is column 14 and black. At x
    // = -5 the column is 20, whose index would run on into the white start of the next row, and at
    // z = -5 the row is 20, past the end of the table. Both need a bounds check of their own, not
    // just a colour lookup.
    for (const Case& c : {Case{"inside the white half", Vec3(2, 0, 0), false},
                          Case{"on the +x border", Vec3(5, 0, 1), false},
                          Case{"in the black half", Vec3(-2, 0, 0), true},
                          Case{"on the -x border, one column past the end", Vec3(-5, 0, 0), true},
                          Case{"on the -z border, one row past the end", Vec3(2, 0, -5), true},
                          Case{"beyond +x, where the index mirrors into white", Vec3(7, 0, 0), true},
                          Case{"far off the map", Vec3(400, 0, -900), true}})
        EXPECT_EQ(b->IsEdge(c.at), c.edge) << c.where;
}

TEST(BoundaryDetection, WithoutAMaskEverythingIsEdge) {
    engine::test::TestWorld world;
    BoundaryDetection* b = Make(world, 10, 10, nullptr);
    EXPECT_TRUE(b->IsEdge(Vec3(0, 0, 0)));
    // The last index is 0 here, so there are no steps between pixels to divide the size by. The
    // result is the +x +z corner.
    BoundaryDetection* thin = Make(world, 10, 10, Mask(1, 1, [](int, int) { return true; }));
    EXPECT_EQ(thin->IndexToPositionXZ(0), Vec2(5, 5)) << "a one-pixel mask divides by nothing";
}

TEST(BoundaryDetection, TheFirstLevelsMaskKeepsTheIslandInsideAndTheSeaOut) {
    engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
    // Resources are cached by the process, so entries loaded under another root are dropped before
    // the real mask is read.
    engine::Resources::ClearCache();
    const engine::Result<std::shared_ptr<engine::Texture>> loaded = engine::Texture::Load("Masks/Level1");
    ASSERT_TRUE(loaded) << loaded.Message();
    // A reference into the result above, which must stay alive as long as the mask is used through
    // it.
    const std::shared_ptr<engine::Texture>& mask = *loaded;
    engine::test::TestWorld world;
    BoundaryDetection* b = Make(world, 20, 30, mask);
    // Points on the island, followed by points in the sea. They are tied to the size of 20 by 30
    // given above; another size would map them to other pixels.
    for (const Vec3& p : {Vec3(0, 0, 0), Vec3(0, 0, 4.5f), Vec3(-6, 0, 10), Vec3(6, 0, -3), Vec3(0, 0, 13)})
        EXPECT_FALSE(b->IsEdge(p)) << p.x << ", " << p.z;
    for (const Vec3& p : {Vec3(0, 0, -6), Vec3(0, 0, 14.5f), Vec3(9, 0, 4), Vec3(-7.2f, 0, 13), Vec3(7.2f, 0, -4.3f)})
        EXPECT_TRUE(b->IsEdge(p)) << p.x << ", " << p.z;
}

TEST(ShowArea, TheOutlineIsAClosedCircleAboveTheObjectDrawnOnlyWithDebugDrawing) {
    std::vector<Vec3> points;
    // Eight segments give the centre plus nine rim points, because the last rim point repeats the
    // first to close the circle.
    game::ShowArea::OutlinePoints(Vec3(1, 2, 3), 2, 8, points);
    ASSERT_EQ(points.size(), 1u + 9u);
    EXPECT_EQ(points[0], Vec3(1, 2, 3));
    EXPECT_NEAR(glm::length(points[1] - points[9]), 0, 1e-4f);
    for (size_t i = 1; i < points.size(); ++i) {
        // The rim lies 0.1 above the object's height of 2, while the centre point keeps that
        // height.
        EXPECT_NEAR(points[i].y, 2.1f, 1e-5f);
        EXPECT_NEAR(glm::length(Vec2(points[i].x - 1, points[i].z - 3)), 2, 1e-4f);
    }
    engine::test::TestWorld world;
    auto* area = world.Create("Point")->AddComponent<game::ShowArea>();
    world.Frame();
    // The outline object is not created until a frame runs with debug drawing on.
    EXPECT_EQ(area->outline(), nullptr);
    engine::DebugDrawing::enabled = true;
    world.Frame();
    ASSERT_NE(area->outline(), nullptr);
    EXPECT_TRUE(area->outline()->activeSelf());
    // The flag is static, so clearing it also protects later tests. The outline is hidden by this,
    // not destroyed.
    engine::DebugDrawing::enabled = false;
    world.Frame();
    EXPECT_FALSE(area->outline()->activeSelf());
}
