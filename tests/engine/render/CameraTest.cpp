/*
 * Checks how a camera converts between world, viewport and screen points, and which camera
 * Camera::main() returns. Each test builds its own TestWorld and adds cameras to objects in it.
 * The conversions depend on Screen::width and Screen::height, which the whole process shares, so
 * the projection tests set them through ScreenSize first. One test goes from screen to ray and
 * back for several poses; the other projection test uses points whose answers can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Sets the global screen size for one scope. The constructor saves the old size before overwriting
// it and the destructor puts it back, so a test that returns early still leaves the size as it
// found it.
class ScreenSize {
public:
    ScreenSize(int w, int h) : w_(Screen::width), h_(Screen::height) {
        Screen::width = w;
        Screen::height = h;
    }
    ~ScreenSize() {
        Screen::width = w_;
        Screen::height = h_;
    }

private:
    int w_, h_;
};

struct Pose {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
    int width, height;
};

void PrintTo(const Pose& p, std::ostream* os) { *os << p.name; }

class CameraPoses : public ::testing::TestWithParam<Pose> {};

TEST_P(CameraPoses, PointsOnAScreenRayProjectBackToItsScreenPoint) {
    const Pose& p = GetParam();
    ScreenSize size(p.width, p.height);
    test::TestWorld world;
    SceneObject* o = world.Create("cam");
    o->transform().SetPosition(p.position);
    o->transform().SetEulerAngles(p.euler);
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = p.fov;

    const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
    const Vec2 screenPoints[] = {{w / 2, h / 2}, {0, 0}, {w, h}, {w * 0.1f, h * 0.8f}, {w * 0.93f, h * 0.02f}};
    for (const Vec2& s : screenPoints) {
        Ray ray = cam->ScreenPointToRay(s);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // Starts below any depth expected here: the first point, at distance 0, lies on the near
        // plane, so the first comparison holds too.
        float previousDepth = -1;
        for (float d : {0.0f, 1.0f, 7.5f, 60.0f, 400.0f}) {
            Vec3 back = cam->WorldToScreenPoint(ray.GetPoint(d));
            // The tolerance is in pixels, so even at distance 400 the point must come back within
            // a fiftieth of a pixel.
            EXPECT_NEAR(back.x, s.x, 0.02f) << "d " << d;
            EXPECT_NEAR(back.y, s.y, 0.02f) << "d " << d;
            EXPECT_GT(back.z, previousDepth) << "depth grows along the ray";
            previousDepth = back.z;
        }
        EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, cam->nearClipPlane, 1e-4f) << "rays start on the near plane";
    }
}

INSTANTIATE_TEST_SUITE_P(All, CameraPoses,
                         ::testing::Values(Pose{"level", {0, 0, 0}, {0, 0, 0}, 60, 750, 1334},
                                           Pose{"pitched", {3, 18, -14}, {50, 0, 0}, 40, 750, 1334},
                                           Pose{"rolled_landscape", {-2, 5, 7}, {20, 135, 10}, 75, 1334, 750},
                                           Pose{"straight_down", {0, 10, 0}, {90, 0, 0}, 30, 450, 800}),
                         [](const ::testing::TestParamInfo<Pose>& i) { return std::string(i.param.name); });

TEST(Camera, ViewportAndScreenFollowTheAxes) {
    ScreenSize size(800, 400);
    test::TestWorld world;
    SceneObject* o = world.Create("cam");
    Camera* cam = o->AddComponent<Camera>();
    cam->fieldOfView = 90;

    Vec3 ahead = cam->WorldToViewportPoint({0, 0, 10});
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    // With a 90 degree vertical view, a point as high as it is far sits on the top edge; x is to the right.
    EXPECT_NEAR(cam->WorldToViewportPoint({0, 10, 10}).y, 1.0f, 1e-5f);
    // At depth 10 the 90 degree view reaches 10 up and, with the 800 by 400 aspect of 2, 20 to the
    // side, so x = 20 is exactly the right edge.
    EXPECT_NEAR(cam->WorldToViewportPoint({20, 0, 10}).x, 1.0f, 1e-5f) << "twice as wide as high";
    EXPECT_LT(cam->WorldToViewportPoint({-5, 0, 10}).x, 0.5f);

    // x and y scale by the screen size, 0.25 * 800 and 0.5 * 400, while the depth of 3 passes
    // through unchanged.
    EXPECT_EQ(cam->ViewportToScreenPoint({0.25f, 0.5f, 3}), Vec3(200, 200, 3));
    EXPECT_EQ(cam->WorldToScreenPoint({0, 10, 10}).y, 400.0f);

    // Turned to face +x (a 90 degree turn about y), the old right is now ahead.
    o->transform().SetEulerAngles({0, 90, 0});
    Vec3 v = cam->WorldToViewportPoint({10, 0, 0});
    EXPECT_NEAR(v.x, 0.5f, 1e-5f);
    EXPECT_NEAR(v.z, 10.0f, 1e-4f);
    EXPECT_LT(cam->WorldToViewportPoint({-10, 0, 0}).z, 0.0f) << "behind the camera the depth is negative";
}

TEST(Camera, MainIsTheEnabledCameraTaggedMainCamera) {
    test::TestWorld world;
    // An enabled camera without the tag comes first, so main() can't pass by returning whichever
    // camera exists.
    SceneObject* other = world.Create("other");
    other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    SceneObject* tagged = world.Create("main");
    tagged->SetTag("MainCamera");
    Camera* cam = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), cam);
    // Disabling the component, deactivating its object and destroying that object must each hide
    // the camera; the first two are undone to show that it comes back.
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    cam->SetEnabled(true);
    tagged->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    tagged->SetActive(true);
    EXPECT_EQ(Camera::main(), cam);
    world.loop().Destroy(tagged);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
