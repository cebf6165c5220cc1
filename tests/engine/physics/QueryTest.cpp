/*
 * Checks sphere overlaps, raycasts and ray fans against colliders at known places, with expected
 * values that follow from plain geometry. Tests build their scene with the PhysicsTest helpers,
 * query it through the static Physics calls and compare names, distances, points and normals. Some
 * run a frame before querying, while others query at once to show that no step is needed in
 * between. Tests that try one shape at a time destroy it and run a frame before the next case, so
 * that shapes do not mix.
 */
#include <algorithm>

#include "PhysicsTestKit.h"
#include "engine/physics/LayerMask.h"

namespace engine::test {
namespace {

// Sorting keeps the order of results out of the comparison. Duplicates stay, so a collider
// reported twice makes a test fail.
std::vector<std::string> Names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->gameObject().name());
    std::sort(out.begin(), out.end());
    return out;
}

class QueryTest : public PhysicsTest {
protected:
    // Also checks on each call that the returned count agrees with the number of colliders written
    // out.
    std::vector<std::string> Overlap(Vec3 c, float r, uint32_t mask = LayerMask::kAll) {
        std::vector<Collider*> out;
        const int n = Physics::OverlapSphere(c, r, out, mask);
        EXPECT_EQ(n, static_cast<int>(out.size()));
        return Names(out);
    }
    // Hands back its argument so that it can wrap Object(...) inside a collider helper; the layer
    // is then set before the collider is added. The name must be in the table, or SetLayer is
    // given -1.
    SceneObject* OnLayer(SceneObject* o, const char* layer) {
        o->SetLayer(LayerMask::NameToLayer(layer));
        return o;
    }
};

TEST_F(QueryTest, OverlapSphereFindsTriggersAndHonoursTheMask) {
    OnLayer(Object("enemy", Vec3(1, 0, 0)), "Enermy")->AddComponent<CapsuleCollider>();
    Sphere(OnLayer(Object("pickup", Vec3(-1, 0, 0)), "Item"), 0.5f, true);
    // The centre lies outside the probe sphere of radius 1, but the near face is at 1.2 - 0.5 =
    // 0.7, so the tower counts. The far tower starts at 4.5 and stays out even with the full mask.
    Box(OnLayer(Object("tower", Vec3(0, 0, 1.2f)), "Tower"), Vec3(1));
    Box(OnLayer(Object("farTower", Vec3(0, 0, 5)), "Tower"), Vec3(1));
    SceneObject* moving = OnLayer(Object("walker", Vec3(0, 0, -0.5f)), "Enermy");
    Sphere(moving, 0.2f);
    // Without gravity the walker is still in place after the frame, while being a dynamic body and
    // not a bare collider.
    Body(moving, false, false);
    world.Frame();

    struct Case {
        uint32_t mask;
        std::vector<std::string> want;
    } cases[] = {
        {LayerMask::kAll, {"enemy", "pickup", "tower", "walker"}},
        {LayerMask::GetMask({"Enermy"}), {"enemy", "walker"}},
        {LayerMask::GetMask({"Item", "Tower"}), {"pickup", "tower"}},
        {LayerMask::GetMask({"Player"}), {}},
        {0, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Overlap(Vec3(0), 1.0f, c.mask), c.want) << "mask " << c.mask;
}

// Only the true shapes count: each box's bounds reach into the sphere, its shape does not (or does).
TEST_F(QueryTest, OverlapSphereTestsShapesNotBounds) {
    // The straight box spans 0.5 to 2.5 in x and y, so its corner is sqrt(0.5) = 0.707 from the
    // origin: radius 0.6 misses and 0.8 hits. The turned box has its centre 2.546 away and its
    // face 1 nearer, at 1.546, so 1.2 misses and 1.6 hits. Its bounds begin at 1.8 - 1.414 = 0.386
    // in x and z, well inside both spheres.
    struct Case {
        const char* name;
        Vec3 boxAt;
        float yaw;
        float radius;
        bool hit;
    } cases[] = {
        {"nearCorner", Vec3(1.5f, 1.5f, 0), 0, 0.6f, false},  // corner 0.707 away
        {"reachesCorner", Vec3(1.5f, 1.5f, 0), 0, 0.8f, true},
        {"turnedBox", Vec3(1.8f, 0, 1.8f), 45, 1.2f, false},  // bounds corner at 0.39 from the centre
        {"turnedBoxFace", Vec3(1.8f, 0, 1.8f), 45, 1.6f, true},  // face at 2.55 - 1 = 1.55
    };
    for (const Case& c : cases) {
        SceneObject* o = Object(c.name, c.boxAt);
        o->transform().SetEulerAngles(Vec3(0, c.yaw, 0));
        Box(o, Vec3(2));
        // No frame has run since the box was made, so the query itself must take in a new collider
        // and its rotation.
        EXPECT_EQ(Overlap(Vec3(0), c.radius), c.hit ? std::vector<std::string>{c.name} : std::vector<std::string>{})
            << c.name;
        engine::Destroy(o);
        world.Frame();
    }
}

// Capsules along each axis, standing alone or off the origin of a body: the side, the rounded ends and
// just past them.
TEST_F(QueryTest, OverlapSphereFollowsACapsulesSideAndEnds) {
    // Radius 0.5 and height 3 leave an axis from -1 to 1 between the two end centres. The side
    // probe is 0.9 - 0.5 = 0.4 from the surface, between the radii 0.35 and 0.45. The end probe is
    // 0.949 - 0.5 = 0.449 away, so 0.45 only just touches and 0.4 does not.
    struct Case {
        const char* name;
        int direction;
        bool onBody;
        Vec3 probe;
        float radius;
        bool hit;
    } cases[] = {
        {"side", 1, false, Vec3(0.9f, 0.8f, 0), 0.45f, true},       // side 0.5 from the axis
        {"besideSide", 1, false, Vec3(0.9f, 0.8f, 0), 0.35f, false},
        {"end", 1, false, Vec3(0.3f, 1.9f, 0), 0.45f, true},        // end centre at y 1, 0.949 away
        {"pastEnd", 1, false, Vec3(0.3f, 1.9f, 0), 0.4f, false},
        {"alongX", 0, false, Vec3(1.9f, 0.3f, 0), 0.45f, true},
        {"alongXPast", 0, false, Vec3(1.9f, 0.3f, 0), 0.4f, false},
        {"alongZ", 2, false, Vec3(0, 0.3f, 1.9f), 0.45f, true},
        {"onBody", 1, true, Vec3(0.3f, 2.4f, 0), 0.45f, true},      // raised by 0.5 on the body
        {"onBodyPast", 1, true, Vec3(0.3f, -1.6f, 0), 0.45f, false},
    };
    for (const Case& c : cases) {
        SceneObject* o = Object(c.name);
        if (c.onBody) Body(o, false, false);
        auto* cap = o->AddComponent<CapsuleCollider>();
        cap->radius = 0.5f;
        cap->height = 3;
        cap->direction = c.direction;
        // Moves the end centres to y 1.5 and -0.5. The probe at y -1.6 is then 0.64 from the
        // surface and misses; if the offset were ignored it would be 0.17 away and hit.
        if (c.onBody) cap->center = Vec3(0, 0.5f, 0);
        world.Frame();
        EXPECT_EQ(Overlap(c.probe, c.radius), c.hit ? std::vector<std::string>{c.name} : std::vector<std::string>{})
            << c.name;
        engine::Destroy(o);
        world.Frame();
    }
}

// A body made of several colliders answers with the collider that actually overlaps, on its own layer.
TEST_F(QueryTest, QueriesNameTheChildColliderOfABody) {
    SceneObject* root = Object("root", Vec3(0, 5, 0));
    // Kinematic, so the frame below does not let the body fall away from y 5, on which the numbers
    // rely.
    Body(root, true);
    SceneObject* left = OnLayer(Object("left", Vec3(-2, 0, 0), &root->transform()), "Player");
    Sphere(left, 0.5f);
    SceneObject* right = OnLayer(Object("right", Vec3(2, 0, 0), &root->transform()), "Beast");
    Box(right, Vec3(1));
    world.Frame();

    EXPECT_EQ(Overlap(Vec3(2, 5, 0.6f), 0.3f), std::vector<std::string>{"right"});
    EXPECT_EQ(Overlap(Vec3(-2, 5, 0), 0.1f), std::vector<std::string>{"left"});
    // The sphere reaches both children, whose near surfaces are 1.5 from the root, so only the
    // child's own layer can tell them apart.
    EXPECT_EQ(Overlap(Vec3(0, 5, 0), 2.2f, LayerMask::GetMask({"Beast"})), std::vector<std::string>{"right"});

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(2, 10, 0), Vec3(0, -1, 0), 20, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "right");
    EXPECT_EQ(hit.rigidbody(), root->GetComponent<Rigidbody>());
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The ray passes through the left sphere first, at x -2.5. The mask has to skip it and go on
    // to the right box, whose near face is at 2 - 0.5 = 1.5.
    ASSERT_TRUE(Physics::Raycast(Vec3(-6, 5, 0), Vec3(1, 0, 0), 20, hit, LayerMask::GetMask({"Beast"})));
    EXPECT_EQ(hit.collider->gameObject().name(), "right");
    EXPECT_NEAR(hit.point.x, 1.5f, 1e-3f);
}

TEST_F(QueryTest, RaycastStopsAtTheFirstHitOfTheMask) {
    Box(OnLayer(Object("enemy", Vec3(2, 0, 0)), "Enermy"), Vec3(1));
    Sphere(OnLayer(Object("zone", Vec3(3, 0, 0)), "Item"), 0.25f, true);
    Box(OnLayer(Object("wall", Vec3(4, 0, 0)), "Obstacle"), Vec3(1));
    Box(OnLayer(Object("wall2", Vec3(6, 0, 0)), "Obstacle"), Vec3(1));

    // Near surfaces along x are 1.5 for the enemy, 2.75 for the trigger zone and 3.5 for the wall.
    // A limit of 3.4 therefore ends just short of the wall, and the zone shows that rays meet
    // triggers too.
    struct Case {
        uint32_t mask;
        float maxDistance;
        const char* want;  // nullptr: no hit
        float distance;
    } cases[] = {
        {LayerMask::kAll, 100, "enemy", 1.5f},
        {LayerMask::GetMask({"Obstacle"}), 100, "wall", 3.5f},
        {LayerMask::GetMask({"Item", "Obstacle"}), 100, "zone", 2.75f},
        {LayerMask::GetMask({"Obstacle"}), 3.4f, nullptr, 0},
        {LayerMask::GetMask({"Beast"}), 100, nullptr, 0},
    };
    for (const Case& c : cases) {
        RaycastHit hit;
        // The direction is two units long, yet distances must come out in world units: the enemy
        // is at 1.5, not 0.75. The call below uses a unit direction and no hit record, and must
        // agree on whether anything was met.
        const bool got = Physics::Raycast(Vec3(0), Vec3(2, 0, 0), c.maxDistance, hit, c.mask);
        EXPECT_EQ(Physics::Raycast(Vec3(0), Vec3(1, 0, 0), c.maxDistance, c.mask), got);
        ASSERT_EQ(got, c.want != nullptr) << "mask " << c.mask;
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject().name(), c.want);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.x, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    }
}

// Each shape is met where its surface truly is: turned boxes, capsules along each axis (side and cap),
// a shape off its object's origin, and nothing from inside a shape or just past its edge.
TEST_F(QueryTest, RaycastMeetsEachShapeAtItsSurface) {
    enum Kind { Sphere1, LongBox, CapsuleX, CapsuleY, CapsuleZ, RaisedCapsule };
    // Rays run along +z, and the expected values follow from the circle met. For "sphereAslant"
    // the ray is 0.6 off centre, so the surface is sqrt(1 - 0.36) = 0.8 before z 5, at 4.2. For
    // "capsuleXCap" it is 0.4 beyond the end centre at x 1, so the cap is sqrt(0.25 - 0.16) = 0.3
    // before z 5, at 4.7, and the normal is (0.4, 0, -0.3) / 0.5.
    struct Case {
        const char* name;
        Kind kind;
        Vec3 at;
        Vec3 from;
        float distance;  // below zero: no hit
        Vec3 normal;
    } cases[] = {
        {"sphereFront", Sphere1, Vec3(0, 0, 5), Vec3(0), 4, Vec3(0, 0, -1)},
        {"sphereAslant", Sphere1, Vec3(0, 0, 5), Vec3(0.6f, 0, 0), 4.2f, Vec3(0.6f, 0, -0.8f)},
        {"sphereJustPast", Sphere1, Vec3(0, 0, 5), Vec3(1.01f, 0, 0), -1, Vec3(0)},
        {"insideSphere", Sphere1, Vec3(0, 0, 0.5f), Vec3(0), -1, Vec3(0)},
        {"turnedBox", LongBox, Vec3(0, 0, 5), Vec3(0, 0.4f, 0), 3, Vec3(0, 0, -1)},
        {"insideBox", LongBox, Vec3(0, 0, 1), Vec3(0), -1, Vec3(0)},
        {"capsuleXSide", CapsuleX, Vec3(0, 0, 5), Vec3(1, 0, 0), 4.5f, Vec3(0, 0, -1)},
        {"capsuleXCap", CapsuleX, Vec3(0, 0, 5), Vec3(1.4f, 0, 0), 4.7f, Vec3(0.8f, 0, -0.6f)},
        {"capsuleYCap", CapsuleY, Vec3(0, 0, 5), Vec3(0, 1.4f, 0), 4.7f, Vec3(0, 0.8f, -0.6f)},
        {"capsuleYPastCap", CapsuleY, Vec3(0, 0, 5), Vec3(0, 1.6f, 0), -1, Vec3(0)},
        {"capsuleZTip", CapsuleZ, Vec3(0, 0, 5), Vec3(0), 3.5f, Vec3(0, 0, -1)},
        {"raisedCapsule", RaisedCapsule, Vec3(0, 0, 5), Vec3(0, 1.9f, 0), 4.7f, Vec3(0, 0.8f, -0.6f)},
        {"raisedCapsulePast", RaisedCapsule, Vec3(0, 0, 5), Vec3(0, -1.1f, 0), -1, Vec3(0)},
    };
    for (const Case& c : cases) {
        SceneObject* o = Object(c.name, c.at);
        if (c.kind == Sphere1) {
            Sphere(o, 1);
        } else if (c.kind == LongBox) {
            // Four long across x, turned to lie along z.
            o->transform().SetEulerAngles(Vec3(0, 90, 0));
            // Half the length now lies along z, which puts the near face at 5 - 2 = 3; unturned it
            // would be at 4.5.
            Box(o, Vec3(4, 1, 1));
        } else {
            auto* cap = o->AddComponent<CapsuleCollider>();
            cap->radius = 0.5f;
            cap->height = 3;
            // RaisedCapsule ends up with 1 and stands along y, like CapsuleY. Its offset puts the
            // bottom at y -1, so the ray at -1.1 misses where an unraised capsule would be hit.
            cap->direction = c.kind == CapsuleX ? 0 : c.kind == CapsuleZ ? 2 : 1;
            if (c.kind == RaisedCapsule) cap->center = Vec3(0, 0.5f, 0);
        }
        world.Frame();
        RaycastHit hit;
        const bool got = Physics::Raycast(c.from, Vec3(0, 0, 1), 20, hit);
        ASSERT_EQ(got, c.distance >= 0) << c.name;
        if (got) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f) << c.name;
            EXPECT_NEAR(glm::length(hit.normal - c.normal), 0.0f, 1e-4f) << c.name;
        }
        engine::Destroy(o);
        world.Frame();
    }
}

// Game code moves things between steps and queries at once; the query sees where they are now.
TEST_F(QueryTest, QueriesSeeTransformsMovedSinceTheLastStep) {
    SceneObject* rock = Object("rock", Vec3(10, 0, 0));
    Box(rock, Vec3(1));
    SceneObject* net = Object("net", Vec3(0, 0, 0));
    SphereCollider* netShape = Sphere(net, 0.5f, true);
    world.Frame();
    EXPECT_EQ(Overlap(Vec3(0), 1.0f), std::vector<std::string>{"net"});

    // From here on no frame is run, so each answer depends on the query picking up the change by
    // itself.
    rock->transform().SetPosition(Vec3(0.5f, 0, 0));
    net->SetActive(false);
    EXPECT_EQ(Overlap(Vec3(0), 1.0f), std::vector<std::string>{"rock"});
    net->SetActive(true);
    net->transform().SetPosition(Vec3(0, 0, 3));
    // At z 3 the net reaches back to 0.5, inside the probe sphere. With its former radius it would
    // stop at 2.5, so both the move and the new radius must be seen.
    netShape->radius = 2.5f;
    EXPECT_EQ(Overlap(Vec3(0), 1.0f), (std::vector<std::string>{"net", "rock"}));
    rock->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_EQ(Overlap(Vec3(0), 1.0f), std::vector<std::string>{"net"});

    RaycastHit hit;
    rock->GetComponent<Collider>()->SetEnabled(true);
    rock->transform().SetPosition(Vec3(0, -3, 0));
    // Neither object was given a layer, so the Default mask still finds the rock. The net's centre
    // is 3 from this ray and its radius 2.5, so it is not in the way.
    ASSERT_TRUE(Physics::Raycast(Vec3(0, 5, 0), Vec3(0, -1, 0), 20, hit, LayerMask::GetMask({"Default"})));
    EXPECT_EQ(hit.collider->gameObject().name(), "rock");
    EXPECT_NEAR(hit.point.y, -2.5f, 1e-3f);
}

// A sight cone casts its rays through a fan gathered once; every ray must answer exactly as a lone
// raycast does, through a body's child colliders, the mask and the distance cut included.
TEST_F(QueryTest, AFanOfRaysAnswersExactlyAsSingleRaycasts) {
    const uint32_t obstacles = LayerMask::GetMask({"Obstacle"});
    Box(OnLayer(Object("wall", Vec3(2, 0, 3)), "Obstacle"), Vec3(3, 2, 0.3f));
    Sphere(OnLayer(Object("rock", Vec3(-2.5f, 0, 2)), "Obstacle"), 0.8f);
    SceneObject* cart = OnLayer(Object("cart", Vec3(0, 0, 4.5f)), "Obstacle");
    Body(cart, true, false);
    Box(OnLayer(Object("plank", Vec3(0.6f, 0, 0), &cart->transform()), "Obstacle"), Vec3(1, 1, 1));
    // Stands nearer than the wall but on another layer, so the rays of both kinds must pass
    // through it.
    Box(OnLayer(Object("crate", Vec3(-1, 0, 1.5f)), "Enermy"), Vec3(0.5f));
    SceneObject* far = OnLayer(Object("far", Vec3(0, 0, 30)), "Obstacle");
    Box(far, Vec3(40, 2, 1));
    world.Frame();
    // The far box starts at z 29.5, beyond the radius of 5. Radius 0 goes through the same
    // comparison, so both calls have to treat it alike.
    for (const float radius : {5.0f, 0.0f}) {
        Physics::BeginRayFan(Vec3(0), radius, obstacles);
        // Takes 181 rays one degree apart, from -x through +z to +x.
        for (int i = 0; i <= 180; ++i) {
            const float a = glm::radians(-90.0f + static_cast<float>(i));
            const Vec3 dir(std::sin(a), 0, std::cos(a));
            RaycastHit one, fan;
            const bool got = Physics::Raycast(Vec3(0), dir, radius, one, obstacles);
            ASSERT_EQ(Physics::FanRaycast(dir, fan), got) << "ray " << i << " radius " << radius;
            if (!got) continue;
            // Compared without a tolerance: the fan must give the very same floats as the lone
            // ray, not merely close ones.
            EXPECT_EQ(fan.distance, one.distance) << "ray " << i;
            EXPECT_EQ(fan.point, one.point) << "ray " << i;
            EXPECT_EQ(fan.collider, one.collider) << "ray " << i;
        }
    }
}

TEST_F(QueryTest, AFanIsTheSameOnlyWhileNothingItCanMeetChanges) {
    const uint32_t obstacles = LayerMask::GetMask({"Obstacle"});
    SceneObject* wall = OnLayer(Object("wall", Vec3(0, 0, 3)), "Obstacle");
    Box(wall, Vec3(3, 2, 0.3f));
    SceneObject* away = OnLayer(Object("away", Vec3(50, 0, 0)), "Obstacle");
    Box(away, Vec3(1));
    world.Frame();
    std::vector<uint32_t> state;
    // Starts a fresh fan and compares it with state, which the call also brings up to date. That
    // is why the first call is false and the second true, and why each later check measures only
    // what changed since the call before it.
    auto same = [&] {
        Physics::BeginRayFan(Vec3(0), 5, obstacles);
        return Physics::RayFanMatches(state);
    };
    EXPECT_FALSE(same()) << "nothing recorded yet";
    EXPECT_TRUE(same());
    away->transform().SetPosition(Vec3(60, 0, 0));
    EXPECT_TRUE(same()) << "out of reach";
    // Even a shift of 0.01 must count as a change, while the box beyond the radius of 5 could move
    // by 10 unnoticed.
    wall->transform().SetPosition(Vec3(0.01f, 0, 3));
    EXPECT_FALSE(same()) << "moved";
    EXPECT_TRUE(same());
    wall->transform().SetRotation(QuatFromEuler(Vec3(0, 10, 0)));
    EXPECT_FALSE(same()) << "turned";
    Sphere(OnLayer(Object("rock", Vec3(1, 0, 1)), "Obstacle"), 0.3f);
    EXPECT_FALSE(same()) << "a new obstacle";
    // Disabling is enough to count as a change; the object itself stays in the scene.
    wall->GetComponent<Collider>()->SetEnabled(false);
    EXPECT_FALSE(same()) << "an obstacle gone";
}

}  // namespace
}  // namespace engine::test
