/*
 * Checks the built-in shapes and the Mesh class that holds them. One parameterised test fetches
 * each primitive by name and compares its triangle count, bounds, winding and normals with the
 * values in ShapeCase. The other tests look up names and build small meshes by hand, setting
 * vertices, then triangles, then asking for normals. A triangle faces the side from which its
 * corners run clockwise, and the normals have to agree with that.
 */
#include <gtest/gtest.h>

#include "engine/render/Mesh.h"

using namespace engine;

namespace {

struct ShapeCase {
    const char* name;
    Vec3 min, max;
    int triangles;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveShapes : public ::testing::TestWithParam<ShapeCase> {};

// Every facet of a convex shape centred on the origin must face away from it (clockwise seen from
// outside), and its stored normal must be the facet's own.
TEST_P(PrimitiveShapes, FacetsFaceOutwardWithTheirOwnNormals) {
    const ShapeCase& c = GetParam();
    std::shared_ptr<Mesh> m = Primitives::Shared(c.name);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->IsValid());
    // The index list holds three entries per triangle.
    EXPECT_EQ(static_cast<int>(m->triangles().size() / 3), c.triangles);
    const Bounds& b = m->bounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.min[i], c.min[i], 1e-4f) << c.name << " axis " << i;
        EXPECT_NEAR(b.max[i], c.max[i], 1e-4f) << c.name << " axis " << i;
    }
    const auto& v = m->vertices();
    const auto& n = m->normals();
    ASSERT_EQ(n.size(), v.size());
    for (size_t t = 0; t < m->triangles().size(); t += 3) {
        uint32_t ia = m->triangles()[t], ib = m->triangles()[t + 1], ic = m->triangles()[t + 2];
        // With clockwise corners in this coordinate system, the cross product of the edges from
        // the first corner points out of the front face.
        Vec3 face = glm::normalize(glm::cross(v[ib] - v[ia], v[ic] - v[ia]));
        Vec3 centroid = (v[ia] + v[ib] + v[ic]) / 3.0f;
        // The centroid serves as the outward direction for solid shapes. The plane and the quad
        // are flat and contain the origin, so their centroids lie at right angles to the normal
        // and would give 0; they get a fixed direction instead.
        Vec3 outward = std::string(c.name) == "plane" ? Vec3(0, 1, 0)
                       : std::string(c.name) == "quad" ? Vec3(0, 0, -1)
                                                        : centroid;
        EXPECT_GT(glm::dot(face, outward), 0.0f) << c.name << " triangle " << t / 3;
        // All three corners carry the facet's normal, so facets that meet at an angle can't share
        // vertices.
        for (uint32_t i : {ia, ib, ic}) EXPECT_NEAR(glm::dot(n[i], face), 1.0f, 1e-4f) << c.name;
    }
}

// A number after the colon sets the sides: cylinder:6 has 6 * 2 side triangles and two caps of 6,
// 24 in all. Its x reaches 0.5 * cos(30 degrees) = 0.433013, because its corners lie on the z axis
// and flat sides face x. The sphere comes to 24 + 144 = 168 triangles.
INSTANTIATE_TEST_SUITE_P(
    All, PrimitiveShapes,
    ::testing::Values(ShapeCase{"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 12},
                      // 12 sides and two 12-triangle caps
                      ShapeCase{"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 48},
                      ShapeCase{"cylinder:6", {-0.433013f, -1, -0.5f}, {0.433013f, 1, 0.5f}, 24},
                      ShapeCase{"cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 24},
                      // 8 rings of 12: the two polar rings are triangles, the rest quads
                      ShapeCase{"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 12 * 2 + 12 * 6 * 2},
                      ShapeCase{"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 12 * 2 + 12 * 5 * 2},
                      ShapeCase{"plane", {-5, 0, -5}, {5, 0, 5}, 2}, ShapeCase{"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 2}),
    [](const ::testing::TestParamInfo<ShapeCase>& i) {
        // Test names may hold letters, digits and underscores, so the colon in cylinder:6 has to
        // be replaced.
        std::string s = i.param.name;
        for (char& ch : s)
            if (ch == ':') ch = '_';
        return s;
    });

TEST(Primitives, SharedByNameAndUnknownNamesGiveNothing) {
    EXPECT_EQ(Primitives::Shared("box"), Primitives::Shared("box"));
    EXPECT_NE(Primitives::Shared("cylinder"), Primitives::Shared("cylinder:6"));
    // A count is refused on shapes that take none, such as the box, and when it is empty, not a
    // number or too small. The answer is null, not a default shape.
    for (const char* bad : {"pyramid", "box:4", "sphere:", "sphere:x", "cone:2", ""})
        EXPECT_EQ(Primitives::Shared(bad), nullptr) << bad;
}

TEST(Mesh, RecalculateNormalsAveragesTheFacesOfEachVertex) {
    // A fan like a sight cone: origin, then points swept clockwise seen from above, so it faces up.
    Mesh fan;
    fan.SetVertices({{0, 0, 0}, {0, 0, 1}, {0.7f, 0, 0.7f}, {1, 0, 0}});
    fan.SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3});
    fan.RecalculateNormals();
    for (const Vec3& n : fan.normals()) EXPECT_NEAR(n.y, 1.0f, 1e-5f);

    // A roof fold: the ridge vertices get the normalised average of both slopes.
    Mesh roof;
    roof.SetVertices({{-1, 0, 0}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {-1, 0, 1}, {1, 0, 1}, {9, 9, 9}});
    // Two triangles per slope. Vertex 1 on the ridge belongs to one triangle of each slope, with
    // normals along (-1, 1, 0) and (1, 1, 0); the x parts cancel and leave straight up. Vertex 6
    // is in no triangle.
    roof.SetTriangles(std::vector<int>{0, 2, 1, 0, 4, 2, 1, 2, 3, 2, 5, 3});
    roof.RecalculateNormals();
    const Vec3 left = roof.normals()[0], ridge = roof.normals()[1];
    EXPECT_NEAR(glm::length(ridge), 1.0f, 1e-5f);
    EXPECT_NEAR(ridge.x, 0.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(left, glm::normalize(Vec3(-1, 1, 0))), 1.0f, 1e-5f)
        << "the left slope's outside is up and to the left";
    EXPECT_GT(ridge.y, 0.99f);
    EXPECT_EQ(roof.normals()[6], Vec3(0, 1, 0)) << "an unused vertex gets a defined normal";
}

TEST(Mesh, EditsBumpTheVersionAndBrokenTrianglesAreInvalid) {
    Mesh m;
    const uint64_t v0 = m.version();
    m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
    m.SetTriangles(std::vector<int>{0, 1, 2});
    EXPECT_GT(m.version(), v0);
    EXPECT_TRUE(m.IsValid());
    EXPECT_EQ(m.bounds().max, Vec3(1, 0, 1));
    // Index 3 points past the three vertices, and the next list has two indices, which is no whole
    // triangle. Both are accepted when set and found by IsValid.
    m.SetTriangles(std::vector<int>{0, 1, 3});
    EXPECT_FALSE(m.IsValid());
    m.SetTriangles(std::vector<int>{0, 1});
    EXPECT_FALSE(m.IsValid());
    m.Clear();
    EXPECT_TRUE(m.vertices().empty());
    // An empty mesh counts as valid, so clearing is also a way out of a broken state.
    EXPECT_TRUE(m.IsValid());
}

}  // namespace
