/*
 * Checks the rotation conventions and the Transform tree: angles and headings, parenting, cached
 * world values and change counters. The Space tests call the maths helpers directly, while the
 * TransformTest ones build objects in a TestWorld and edit them through their transforms. Some
 * checks allow a tolerance and others demand exact equality or identical bits, because replays
 * depend on them. The larger tests draw their input from a Random with a fixed seed, so a failure
 * comes back with the same values on the next run.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/MainLoop.h"
#include "Recorder.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {
// The tolerance is absolute and applies to each component on its own. A NaN component fails as
// well, since no comparison with it holds.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Space, RotationAboutYTurnsForwardTowardRightAndXPitchesDown) {
    ExpectNear(QuatFromEuler({0, 90, 0}) * kForward, {1, 0, 0});
    // Forward is +z, so a heading of 30 gives x = sin 30 = 0.5 and z = cos 30, about 0.866.
    ExpectNear(QuatFromEuler({0, 30, 0}) * kForward, {std::sin(glm::radians(30.f)), 0, std::cos(glm::radians(30.f))});
    ExpectNear(QuatFromEuler({90, 0, 0}) * kForward, {0, -1, 0});
}

TEST(Space, EulerRoundTripsIntoZeroTo360) {
    // The last row sits at and right next to straight down and straight up, where roll and heading meet.
    const Vec3 cases[] = {{0, 0, 0},      {10, 20, 30},    {350, 181, 5},     {45, 270, 359}, {80, 10, 120},
                          {300, 90, 45},  {90, 30, 20},    {270, 200, 300},   {89.9f, 10, 50}, {270.2f, 30, 100}};
    for (const Vec3& e : cases) {
        const Vec3 back = EulerFromQuat(QuatFromEuler(e));
        // Same rotation, and each angle in range.
        EXPECT_LT(AngleBetween(QuatFromEuler(back), QuatFromEuler(e)), 0.05f) << e.x << "," << e.y << "," << e.z;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // 360 itself is excluded; a full turn has to come back as 0.
            EXPECT_LT(back[i], 360.0f);
        }
        // Only away from the vertical are the three angles unique. The rows with x at 90, 270,
        // 89.9 and 270.2 are left to the rotation check above.
        if (e.x < 89 || e.x > 271) ExpectNear(back, e, 0.05f);
    }
    ExpectNear(EulerFromQuat(QuatFromEuler({0, -90, 0})), {0, 270, 0}, 0.01f);
}

TEST(Space, EulerSkippingAnAxisGivesTheOtherTwoBitForBit) {
    // Animation curves on one axis read the other two this way; replays need the very same bits.
    Random rng(3);
    for (int i = 0; i < 20000; ++i) {
        // Components reach up to 400 either way, so angles beyond a full turn and negative ones
        // are covered too.
        Vec3 e = rng.NextInsideUnitSphere() * 400.0f;
        if (i % 4 == 0) e.x = 90.0f;       // gimbal lock
        if (i % 4 == 1) e.y = e.z = 0.0f;  // a limb swinging about one axis
        const Quat q = QuatFromEuler(e);
        const Vec3 full = EulerFromQuat(q);
        for (int skip = 0; skip < 3; ++skip) {
            const Vec3 part = EulerFromQuatSkipping(q, skip);
            for (int k = 0; k < 3; ++k) {
                // The skipped axis must be exactly +0; the byte comparison would reject -0.
                const float want = k == skip ? 0.0f : full[k];
                // memcmp is used because == treats 0 and -0 as equal.
                EXPECT_EQ(std::memcmp(&part[k], &want, sizeof want), 0) << e.x << "," << e.y << "," << e.z << " skip " << skip;
            }
        }
    }
}

TEST(Space, WrapAngleGivesTheBitsOfTheRemainderForm) {
    // In-range angles skip the remainder; the bits must be what it would have given, zero's sign too.
    auto byRemainder = [](float d) {
        // fmod keeps the sign of its input, so -0.5 stays -0.5 here and becomes 359.5 on the next
        // line. For -360 it gives -0, which is not below zero and is returned as it is.
        float a = std::fmod(d, 360.0f);
        if (a < 0) a += 360.0f;
        // Needed for tiny negative input: -1e-30 + 360 rounds to exactly 360, which must become 0.
        if (a >= 360.0f) a -= 360.0f;
        return a;
    };
    // Covers both zeros, values that round up to a full turn, the float just below 360, and whole
    // turns in both directions.
    std::vector<float> cases = {0.0f, -0.0f, 1e-30f, -1e-30f, 359.99997f, 360.0f, -360.0f, 720.5f, -0.5f, 180.0f};
    Random rng(5);
    for (int i = 0; i < 10000; ++i) cases.push_back(rng.RangeFloat(-1000.0f, 1000.0f));
    for (float d : cases) {
        const float got = WrapAngle(d), want = byRemainder(d);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << d;
    }
}

TEST(Space, HeadingTowardGroundAngleIsNinetyMinusAngleAboutY) {
    // Ground angles are measured from +x toward +z.
    for (float a : {0.f, 30.f, 90.f, 135.f, 200.f, 315.f}) {
        // For a = 30 the heading is 60, and (sin 60, cos 60) equals (cos 30, sin 30), the point at
        // that ground angle.
        const Vec3 f = QuatFromEuler({0, 90 - a, 0}) * kForward;
        ExpectNear(f, {std::cos(glm::radians(a)), 0, std::sin(glm::radians(a))});
    }
}

TEST(Space, LookRotationGuardsZeroAndVerticalDirections) {
    // A zero vector has no direction, so the only demand is that the result is not NaN.
    const Quat q0 = LookRotation({0, 0, 0});
    EXPECT_FALSE(std::isnan(q0.w));
    // Straight up is parallel to the usual up vector, so their cross product is zero and cannot
    // supply a sideways axis.
    const Quat up = LookRotation({0, 1, 0});
    ExpectNear(up * kForward, {0, 1, 0});
    // The length of 5 shows that the direction need not be normalized.
    const Quat down = LookRotation({0, -5, 0});
    ExpectNear(down * kForward, {0, -1, 0});
}

TEST(TransformTest, ParentingKeepsWorldOrLocal) {
    test::TestWorld w;
    SceneObject* parent = w.Create("parent");
    parent->transform().SetPosition({10, 0, 0});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    SceneObject* child = w.Create("child");
    child->transform().SetPosition({0, 0, 5});

    // Passing true keeps the world position, so the local one has to be recomputed; passing false
    // further down keeps the local values and lets the object move in the world.
    child->transform().SetParent(&parent->transform(), true);
    ExpectNear(child->transform().position(), {0, 0, 5});
    ExpectNear(child->transform().localPosition(), {-2.5f, 0, -5.0f});  // (0,0,5)-(10,0,0) rotated by -90, halved

    SceneObject* other = w.Create("other");
    other->transform().SetLocalPosition({0, 0, 1});
    other->transform().SetParent(&parent->transform(), false);
    ExpectNear(other->transform().localPosition(), {0, 0, 1});
    ExpectNear(other->transform().position(), {12, 0, 0});  // forward of parent is +x, scaled by 2
    ExpectNear(other->transform().forward(), {1, 0, 0});

    // The point goes through scale, rotation and translation to (16, 4, -2) and has to come back
    // through the inverse.
    ExpectNear(parent->transform().InverseTransformPoint(parent->transform().TransformPoint({1, 2, 3})), {1, 2, 3});
    EXPECT_EQ(parent->transform().childCount(), 2);
    EXPECT_EQ(parent->transform().GetChild(1), &other->transform());
    // Moving other to the front pushes child to index 1. Find goes by name, so it is not affected.
    other->transform().SetSiblingIndex(0);
    EXPECT_EQ(parent->transform().GetChild(0), &other->transform());
    EXPECT_EQ(parent->transform().Find("child"), &child->transform());
}

TEST(TransformTest, LookAtFacesTarget) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    o->transform().SetPosition({1, 0, 1});
    o->transform().LookAt(Vec3(1, 0, 5));
    ExpectNear(o->transform().forward(), {0, 0, 1});
    // From (1,0,1) the target lies straight along -x. That heading is reported as 270, not -90.
    o->transform().LookAt(Vec3(-3, 0, 1));
    ExpectNear(o->transform().forward(), {-1, 0, 0});
    EXPECT_NEAR(o->transform().eulerAngles().y, 270.0f, 1e-3f);
}

TEST(TransformTest, ReparentingRefusesCycles) {
    test::TestWorld w;
    SceneObject* a = w.Create("a");
    SceneObject* b = w.Create("b", &a->transform());
    // This would make a a child of its own child. The call is ignored and both links stay as they
    // were; a loop would make any walk up the parents endless.
    a->transform().SetParent(&b->transform());
    EXPECT_EQ(a->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}

namespace {
// World values worked out from the local ones alone, without any of the transforms' caches.
Mat4 FreshWorld(const Transform& t) {
    // Read from right to left: a point is scaled, then rotated, then moved. Results are compared
    // with ==, so the order of operations here has to match the one Transform uses.
    const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1.0f), t.localScale());
    return t.parent() ? FreshWorld(*t.parent()) * local : local;
}
Quat FreshRotation(const Transform& t) {
    // Normalizes once per level below the root, while a root's rotation is returned untouched. The
    // exact comparison in the test depends on this too.
    return t.parent() ? glm::normalize(FreshRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}
}  // namespace

TEST(TransformTest, WorldValuesAndStampsFollowEveryChangeAboveThem) {
    // Random edits and reads in any order leave some branches half read; whatever is read must still be
    // what the local values give, and a stamp must move exactly when something on its chain changed.
    test::TestWorld w;
    SceneObject* root = w.Create("root");
    SceneObject* other = w.Create("other");
    // The tree is root > a, with b > c and d > e below a; other starts as a separate root with
    // nothing under it.
    SceneObject* a = w.Create("a", &root->transform());
    SceneObject* b = w.Create("b", &a->transform());
    SceneObject* c = w.Create("c", &b->transform());
    SceneObject* d = w.Create("d", &a->transform());
    SceneObject* e = w.Create("e", &d->transform());
    std::vector<Transform*> nodes;
    for (SceneObject* o : {root, other, a, b, c, d, e}) nodes.push_back(&o->transform());
    // Both vectors run parallel to nodes: the stamp last read for each node, and whether something
    // on its chain has changed since then.
    std::vector<uint64_t> seenStamp(nodes.size());
    std::vector<bool> changed(nodes.size(), false);
    for (size_t i = 0; i < nodes.size(); ++i) seenStamp[i] = nodes[i]->changeStamp();
    // Marks the whole branch below the edited node. IsChildOf has to be true for the node itself
    // as well, since its own stamp moves too.
    auto touch = [&](Transform* t) {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i]->IsChildOf(*t)) changed[i] = true;
    };

    Random rng(7);
    for (int step = 0; step < 4000; ++step) {
        // The upper bound of RangeInt is excluded, so this is always a valid index, and the switch
        // below gets 0 to 8 with 8 going to the default.
        const size_t i = static_cast<size_t>(rng.RangeInt(0, static_cast<int>(nodes.size())));
        Transform* t = nodes[i];
        switch (rng.RangeInt(0, 9)) {
            case 0: t->SetLocalPosition(rng.NextInsideUnitSphere() * 5.0f); touch(t); break;
            case 1: t->SetLocalEulerAngles(rng.NextInsideUnitSphere() * 180.0f); touch(t); break;
            // The scale is the same on each axis and stays well away from zero, so the world
            // matrix can be inverted in case 7.
            case 2: t->SetLocalScale(Vec3(rng.RangeFloat(0.5f, 2.0f))); touch(t); break;
            case 3: {
                // Moves b's branch between a and the other root; only b itself may be reparented here.
                if (t != &b->transform()) break;
                // The random bit picks between keeping world and keeping local values. Either way
                // the stamps of b and c have to move, even if b does not move in the world.
                t->SetParent(t->parent() == &a->transform() ? &other->transform() : &a->transform(), rng.NextU32() & 1);
                touch(t);
                break;
            }
            // These reads also fill the caches of some nodes and not of others, which is the state
            // that later edits have to invalidate correctly.
            case 4: EXPECT_EQ(t->localToWorldMatrix(), FreshWorld(*t)) << "step " << step; break;
            case 5: EXPECT_EQ(t->position(), Vec3(FreshWorld(*t)[3])) << "step " << step; break;
            case 6: EXPECT_EQ(t->rotation(), FreshRotation(*t)) << "step " << step; break;
            case 7: EXPECT_EQ(t->worldToLocalMatrix(), glm::inverse(FreshWorld(*t))) << "step " << step; break;
            default: {
                const uint64_t s = t->changeStamp();
                // Checks both directions: a stamp that moved without a change fails just like one
                // that missed a change. Several edits between two reads count as one.
                EXPECT_EQ(s != seenStamp[i], changed[i]) << "step " << step;
                seenStamp[i] = s;
                changed[i] = false;
                break;
            }
        }
    }
}

TEST(TransformTest, TreeChangesReachEveryAncestorAndNoOtherTree) {
    test::TestWorld w;
    SceneObject* root = w.Create("root");
    SceneObject* mid = w.Create("mid", &root->transform());
    SceneObject* leaf = w.Create("leaf", &mid->transform());
    SceneObject* other = w.Create("other");
    SceneObject* otherChild = w.Create("otherChild", &other->transform());
    auto counts = [&] {
        return std::vector<uint64_t>{root->treeChanges(), mid->treeChanges(), leaf->treeChanges(),
                                     other->treeChanges(), otherChild->treeChanges()};
    };
    // Which of root, mid, leaf, other, otherChild see each change.
    struct Case {
        const char* what;
        // Wrapped in a function so that the counters can be read before the change takes place.
        std::function<void()> change;
        std::vector<bool> seen;
    };
    // The rows build on each other and must stay in this order: the second removes the component
    // the first added, and the last destroys the branch leaf was moved into. On the move, old and
    // new ancestors see a change but leaf does not, because nothing below it changed.
    const std::vector<Case> cases = {
        {"component added below", [&] { leaf->AddComponent<test::Recorder>(); }, {true, true, true, false, false}},
        {"component destroyed below", [&] { leaf->DestroyComponent(leaf->GetComponent<test::Recorder>()); },
         {true, true, true, false, false}},
        {"moved to another tree", [&] { leaf->transform().SetParent(&otherChild->transform()); },
         {true, true, false, true, true}},
        {"destroyed with what hangs below", [&] { w.loop().Destroy(otherChild); }, {false, false, true, true, true}},
    };
    for (const Case& c : cases) {
        const std::vector<uint64_t> before = counts();
        c.change();
        // leaf and otherChild are still read after the last row destroys them, which works because
        // the objects live on until the end of a frame.
        const std::vector<uint64_t> after = counts();
        // Only whether a counter moved is compared, so one change may raise it by more than one.
        for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i] != before[i], c.seen[i]) << c.what << " #" << i;
    }
}
