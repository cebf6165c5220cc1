#include "PhysicsTestKit.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/MeshCollider.h"

namespace engine::test {
namespace {

constexpr float kStep = 0.02f;

class RigidbodyTest : public PhysicsTest {
protected:
    SceneObject* Ground() {
        SceneObject* g = Object("Ground", Vec3(0, -0.5f, 0));
        Box(g, Vec3(20, 1, 20));
        return g;
    }
};

// One step of a force changes the velocity by F * dt / m, and the force is gone after that step.
TEST_F(RigidbodyTest, ForceForOneStepChangesVelocityByFdtOverM) {
    struct Case {
        float mass;
        Vec3 force;
        ForceMode mode;
        Vec3 dv;
    } cases[] = {
        {1, Vec3(10, 0, 0), ForceMode::Force, Vec3(10 * kStep, 0, 0)},
        {4, Vec3(0, 20, -8), ForceMode::Force, Vec3(0, 20 * kStep / 4, -8 * kStep / 4)},
        {4, Vec3(0, 0, 3), ForceMode::Acceleration, Vec3(0, 0, 3 * kStep)},
        {2, Vec3(6, 0, 0), ForceMode::Impulse, Vec3(3, 0, 0)},
        {2, Vec3(0, 1, 0), ForceMode::VelocityChange, Vec3(0, 1, 0)},
    };
    for (const Case& c : cases) {
        SceneObject* o = Object("Body", Vec3(0, 10, 0));
        Sphere(o, 0.5f);
        Rigidbody* rb = Body(o, false, false);
        rb->mass = c.mass;
        rb->SetVelocity(Vec3(1, 0, 0));
        world.Frame();
        rb->AddForce(c.force, c.mode);
        world.Frame();
        const Vec3 v = rb->velocity();
        EXPECT_NEAR(v.x, 1 + c.dv.x, 1e-4f);
        EXPECT_NEAR(v.y, c.dv.y, 1e-4f);
        EXPECT_NEAR(v.z, c.dv.z, 1e-4f);
        world.Frame();
        EXPECT_NEAR(glm::length(rb->velocity() - v), 0.0f, 1e-5f) << "force kept acting";
        engine::Destroy(o);
    }
}

// A body that has lain still far longer than Bullet's sleep delay still moves when pushed.
TEST_F(RigidbodyTest, BodyAtRestStillAnswersAForce) {
    Ground();
    SceneObject* o = Object("Enemy", Vec3(0, 0.6f, 0));
    Sphere(o, 0.5f);
    Rigidbody* rb = Body(o);
    world.Simulate(4.0);
    ASSERT_LT(glm::length(rb->velocity()), 1e-2f);
    ASSERT_NEAR(o->transform().position().y, 0.5f, 0.05f);
    const Vec3 start = o->transform().position();
    rb->AddForce(Vec3(50, 0, 0));
    world.Frame();
    EXPECT_GT(rb->velocity().x, 0.5f);
    world.Simulate(0.5);
    EXPECT_GT(o->transform().position().x - start.x, 0.2f);
}

TEST_F(RigidbodyTest, GravityDragAndFreezeRotation) {
    SceneObject* a = Object("Falls", Vec3(0, 10, 0));
    Sphere(a, 0.5f);
    Rigidbody* falls = Body(a);
    SceneObject* b = Object("Floats", Vec3(3, 10, 0));
    Sphere(b, 0.5f);
    Rigidbody* floats = Body(b, false, false);
    SceneObject* c = Object("Dragged", Vec3(6, 10, 0));
    Sphere(c, 0.5f);
    Rigidbody* dragged = Body(c, false, false);
    dragged->drag = 2;
    dragged->SetVelocity(Vec3(1, 0, 0));
    world.Frames(50);
    EXPECT_NEAR(falls->velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(a->transform().position().y, 10 - 9.81f * 0.5f * 1.02f, 0.02f);
    EXPECT_EQ(floats->velocity(), Vec3(0));
    EXPECT_NEAR(b->transform().position().y, 10, 1e-5f);
    EXPECT_NEAR(dragged->velocity().x, std::pow(1 / (1 + 2 * kStep), 50.0f), 1e-3f);

    // A box dropped on its edge tips over unless its rotation is frozen.
    Ground();
    for (bool frozen : {false, true}) {
        SceneObject* box = Object(frozen ? "Frozen" : "Tips", Vec3(frozen ? -4 : 4, 1.2f, 4));
        box->transform().SetEulerAngles(Vec3(0, 0, 30));
        Box(box, Vec3(1));
        Body(box)->freezeRotation = frozen;
        world.Simulate(2.0);
        const float tilt = AngleBetween(box->transform().up(), kUp);
        if (frozen) EXPECT_NEAR(tilt, 30, 0.1f);
        else EXPECT_TRUE(tilt < 1 || std::abs(tilt - 90) < 1) << tilt;
    }
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsTransformAndCanBeSwitched) {
    Ground();
    SceneObject* o = Object("Enemy", Vec3(0, 5, 0));
    Sphere(o, 0.5f);
    Rigidbody* rb = Body(o);
    world.Frames(10);
    const float y = o->transform().position().y;
    ASSERT_LT(y, 5.0f);
    rb->SetKinematic(true);
    world.Frames(10);
    EXPECT_EQ(o->transform().position().y, y);
    EXPECT_EQ(rb->velocity(), Vec3(0));
    rb->AddForce(Vec3(0, 100, 0), ForceMode::Impulse);  // ignored while kinematic
    o->transform().SetPosition(Vec3(2, 3, 0));
    world.Frames(5);
    EXPECT_EQ(o->transform().position(), Vec3(2, 3, 0));
    // Sinking into the ground while kinematic: no contact pushes it back.
    o->transform().SetPosition(Vec3(2, 0.2f, 0));
    world.Frames(5);
    EXPECT_EQ(o->transform().position(), Vec3(2, 0.2f, 0));

    rb->isKinematic = false;  // the plain field works too
    o->transform().SetPosition(Vec3(2, 3, 0));
    world.Simulate(2.0);
    EXPECT_NEAR(o->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(o->transform().position().x, 2, 0.05f);
}

// The shape of a body is made of the colliders below it, wherever they were added.
TEST_F(RigidbodyTest, CollidersBelowABodyFormItsShape) {
    Ground();
    // Body on the root, a box offset below it on a child: it rests with the child on the ground.
    SceneObject* root = Object("Crown", Vec3(0, 5, 0));
    SceneObject* part = Object("Leaves", Vec3(0, -1.2f, 0), &root->transform());
    Box(part, Vec3(1));
    Rigidbody* rb = Body(root);
    rb->freezeRotation = true;
    EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), rb);

    // Collider added before its body on the same object.
    SceneObject* seg = Object("Segment", Vec3(3, 4, 0));
    Collider* segShape = seg->AddComponent<CapsuleCollider>();
    EXPECT_EQ(segShape->attachedRigidbody(), nullptr);
    Rigidbody* segBody = Body(seg);
    segBody->freezeRotation = true;
    EXPECT_EQ(segShape->attachedRigidbody(), segBody);

    world.Simulate(3.0);
    EXPECT_NEAR(part->transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(root->transform().position().y, 1.7f, 0.05f);
    EXPECT_NEAR(seg->transform().position().y, 1.0f, 0.05f);

    // Without its body the child is static again and stays where it is.
    root->GetComponent<Rigidbody>()->SetEnabled(false);
    EXPECT_EQ(part->GetComponent<Collider>()->attachedRigidbody(), nullptr);
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere(Vec3(0, 0.5f, 0), 0.2f, found), 1);
}

// Carried things: a collider handed from one body to another, or set down, belongs where it hangs now,
// though it was moving with its old body all along.
TEST_F(RigidbodyTest, AReparentedColliderBelongsToItsNewBody) {
    SceneObject* a = Object("A");
    Rigidbody* bodyA = Body(a, true);
    SceneObject* b = Object("B", Vec3(5, 0, 0));
    Rigidbody* bodyB = Body(b, true);
    OnStep(a, [](StepHook& h) { h.transform().Translate(Vec3(0.05f, 0, 0)); });
    SceneObject* item = Object("Item", Vec3(0, 1, 0), &a->transform());
    Collider* shape = Sphere(item, 0.2f, true);
    world.Frames(3);
    EXPECT_EQ(shape->attachedRigidbody(), bodyA);

    item->transform().SetParent(&b->transform());
    world.Frames(2);
    EXPECT_EQ(shape->attachedRigidbody(), bodyB);
    item->transform().SetParent(nullptr);
    world.Frame();
    EXPECT_EQ(shape->attachedRigidbody(), nullptr);
    item->transform().SetParent(&a->transform());
    world.Frame();
    EXPECT_EQ(shape->attachedRigidbody(), bodyA);
}

// A body whose one collider sits off its origin: the shape follows the body as the game turns it and as
// the child moves, the body's place comes back right even under a turned child, and freeing its
// rotation keeps the shape where it was.
TEST_F(RigidbodyTest, AColliderOffTheBodysOriginGoesWhereTheBodyAndChildPutIt) {
    SceneObject* root = Object("Walker", Vec3(0, 2, 0));
    SceneObject* side = Object("Side", Vec3(1, 0, 0), &root->transform());
    side->transform().SetLocalEulerAngles(Vec3(0, 90, 0));
    Box(side, Vec3(0.4f, 0.4f, 0.8f));
    Rigidbody* rb = Body(root, false, false);
    rb->freezeRotation = true;
    std::vector<Collider*> found;
    auto shapeAt = [&](Vec3 p) { return Physics::OverlapSphere(p, 0.05f, found) == 1 && &found[0]->gameObject() == side; };
    world.Frame();
    EXPECT_TRUE(shapeAt(Vec3(1, 2, 0)));

    root->transform().SetEulerAngles(Vec3(0, 90, 0));  // +x turns to -z
    EXPECT_TRUE(shapeAt(Vec3(0, 2, -1)));
    EXPECT_FALSE(shapeAt(Vec3(1, 2, 0)));
    side->transform().SetLocalPosition(Vec3(2, 0, 0));
    world.Frame();
    EXPECT_TRUE(shapeAt(Vec3(0, 2, -2)));

    rb->SetVelocity(Vec3(1, 0, 0));
    world.Frames(50);
    EXPECT_NEAR(root->transform().position().x, 1.0f, 1e-3f);
    EXPECT_NEAR(root->transform().position().z, 0.0f, 1e-4f);
    EXPECT_NEAR(AngleBetween(root->transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-2f);
    EXPECT_TRUE(shapeAt(Vec3(1, 2, -2)));

    rb->SetVelocity(Vec3(0));
    rb->freezeRotation = false;
    world.Frame();
    EXPECT_TRUE(shapeAt(Vec3(1, 2, -2)));
    EXPECT_NEAR(root->transform().position().x, 1.0f, 1e-3f);
}

// Capsules against boxes, whichever of the two entered the simulation first: a capsule comes to rest on
// the ground at its rounded end, stops at a wall it is driven into, and one started inside a box leaves
// through the face nearest to it.
TEST_F(RigidbodyTest, CapsulesRestOnStopAtAndLeaveBoxes) {
    enum Start { Dropped, Driven, Inside };
    struct Case {
        const char* name;
        Start start;
        bool capsuleFirst;
    } cases[] = {
        {"dropped", Dropped, false}, {"droppedCapsuleFirst", Dropped, true}, {"driven", Driven, false},
        {"drivenCapsuleFirst", Driven, true}, {"inside", Inside, false}, {"insideCapsuleFirst", Inside, true},
    };
    for (const Case& c : cases) {
        SceneObject* walker = nullptr;
        Rigidbody* rb = nullptr;
        auto addWalker = [&] {
            const Vec3 at = c.start == Dropped ? Vec3(0, 3, 0) : c.start == Driven ? Vec3(-3, 0, 0) : Vec3(0.3f, 0, 0);
            walker = Object("Walker", at);
            auto* cap = walker->AddComponent<CapsuleCollider>();
            cap->radius = 0.3f;
            cap->height = 1.6f;
            cap->center = Vec3(0, 0.8f, 0);
            rb = Body(walker, false, c.start == Dropped);
            rb->freezeRotation = true;
        };
        if (c.capsuleFirst) addWalker();
        SceneObject* box = c.start == Dropped ? Object("Ground", Vec3(0, -0.5f, 0)) : Object("Block", Vec3(1, 0.5f, 0));
        Box(box, c.start == Dropped ? Vec3(20, 1, 20) : Vec3(2, 3, 2));
        if (!c.capsuleFirst) addWalker();
        for (int step = 0; step < 150; ++step) {
            if (c.start == Driven) rb->SetVelocity(Vec3(3, 0, 0));
            world.Frame();
        }
        const Vec3 p = walker->transform().position();
        switch (c.start) {
            case Dropped: EXPECT_NEAR(p.y, 0.0f, 0.05f) << c.name; break;
            case Driven: EXPECT_NEAR(p.x, -0.3f, 0.05f) << c.name; break;  // the block's face at 0, radius 0.3
            case Inside: EXPECT_LT(p.x, -0.29f) << c.name; break;          // out through the nearer -x face
        }
        EXPECT_NEAR(p.z, 0.0f, 1e-3f) << c.name;
        engine::Destroy(walker);
        engine::Destroy(box);
        world.Frame();
    }
}

// Each object gets its layer's group and the matrix's mask, whatever kind it is.
TEST_F(RigidbodyTest, CollisionMatrixDecidesWhatMeets) {
    const int item = LayerMask::NameToLayer("Item");
    const int terrain = LayerMask::NameToLayer("Terrain");
    Physics::IgnoreLayerCollision(item, terrain);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(terrain, item));
    SceneObject* ground = Ground();
    ground->SetLayer(terrain);
    SceneObject* zone = Object("Zone", Vec3(0, 2, 0));
    zone->SetLayer(terrain);
    Box(zone, Vec3(2), true);
    TriggerLog* zoneLog = Log(zone);

    SceneObject* drop = Object("Drop", Vec3(0, 4, 0));
    drop->SetLayer(item);
    Sphere(drop, 0.25f);
    Body(drop);
    SceneObject* rock = Object("Rock", Vec3(1, 4, 0));
    Sphere(rock, 0.25f);
    Body(rock);
    world.Simulate(1.5);
    EXPECT_LT(drop->transform().position().y, -1.0f);
    EXPECT_NEAR(rock->transform().position().y, 0.25f, 0.05f);
    EXPECT_EQ(zoneLog->All("Drop"), "");
    EXPECT_EQ(zoneLog->All("Rock").substr(0, 2), "ES");

    // The table changes at run time; so does an object's layer.
    Physics::IgnoreLayerCollision(item, terrain, false);
    rock->SetLayer(item);
    Physics::IgnoreLayerCollision(item, LayerMask::NameToLayer("Default"));
    drop->transform().SetPosition(Vec3(0, 2, 0));
    world.Simulate(1.0);
    EXPECT_NEAR(drop->transform().position().y, 0.25f, 0.05f);
    EXPECT_NEAR(rock->transform().position().y, 0.25f, 0.05f);
    EXPECT_EQ(zoneLog->All("Drop").substr(0, 1), "E");
}

// Terrain is a static triangle mesh; a collider's centre offset moves its shape off the object's origin.
TEST_F(RigidbodyTest, MeshTerrainAndCentreOffsets) {
    SceneObject* terrain = Object("Terrain", Vec3(0, 1, 0));
    auto* mesh = terrain->AddComponent<MeshCollider>();
    // A 10 x 10 quad at the object's height, and one triangle naming a vertex that does not exist.
    mesh->SetMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2, 0, 1, 7});

    SceneObject* ball = Object("Ball", Vec3(1, 4, 1));
    Sphere(ball, 0.5f);
    Body(ball);
    // Its sphere hangs 1 m below the object.
    SceneObject* drop = Object("Drop", Vec3(-2, 5, -2));
    Sphere(drop, 0.5f)->center = Vec3(0, -1, 0);
    Body(drop)->freezeRotation = true;
    world.Simulate(2.0);
    EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.05f);
    EXPECT_NEAR(drop->transform().position().y, 2.5f, 0.05f);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 6, -3), Vec3(0, -1, 0), 10, hit));
    EXPECT_EQ(hit.collider, mesh);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-3f);
    std::vector<Collider*> found;
    EXPECT_EQ(Physics::OverlapSphere(Vec3(-2, 2.5f, -2), 0.1f, found), 0);  // the drop's origin
    ASSERT_EQ(Physics::OverlapSphere(Vec3(-2, 1.5f, -2), 0.1f, found), 1);  // its sphere
    EXPECT_EQ(&found[0]->gameObject(), drop);

    // A new mesh one metre higher is what the next query meets.
    mesh->SetMesh({{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}, {-5, 1, 5}}, {0, 2, 1, 0, 3, 2});
    ASSERT_TRUE(Physics::Raycast(Vec3(3, 6, -3), Vec3(0, -1, 0), 10, hit));
    EXPECT_NEAR(hit.distance, 4.0f, 1e-3f);
}

TEST_F(RigidbodyTest, DynamicBodyMovedByGameCodeJumpsThere) {
    Ground();
    SceneObject* o = Object("Wood", Vec3(0, 0.5f, 0));
    Sphere(o, 0.5f);
    Rigidbody* rb = Body(o);
    world.Frames(5);
    o->transform().SetPosition(Vec3(5, 3, 5));
    world.Frame();
    EXPECT_NEAR(o->transform().position().x, 5, 1e-4f);
    EXPECT_LT(o->transform().position().y, 3.0f);
    EXPECT_LT(rb->velocity().y, 0.0f);
    // Pooled and handed out again: velocity survives the inactive time, the body starts where it is put.
    rb->SetVelocity(Vec3(2, 0, 0));
    o->SetActive(false);
    o->transform().SetPosition(Vec3(-5, 3, 0));
    o->SetActive(true);
    EXPECT_NEAR(rb->velocity().x, 2, 1e-4f);
    world.Frame();
    EXPECT_NEAR(o->transform().position().x, -5 + 2 * kStep, 1e-3f);
}

// A body driven fast at a thin wall: a swept body stops at it, and a body kept at its height is never
// lifted or sunk by what it meets.
TEST_F(RigidbodyTest, ContinuousBodiesStopAtThinWallsAndFrozenHeightsHold) {
    Ground();
    SceneObject* wall = Object("Wall", Vec3(0, 1, 5));
    Box(wall, Vec3(20, 2, 0.3f));
    struct Case {
        const char* name;
        bool continuous;
        float speed;  // units per second; a step is a fiftieth of it
        bool passes;
    };
    for (const Case& c : {Case{"slow", false, 5, false}, Case{"fast swept", true, 150, false},
                          Case{"fast unswept", false, 150, true}}) {
        SceneObject* o = Object(c.name, Vec3(0, 0, 0));
        BoxCollider* box = Box(o, Vec3(0.6f, 1.4f, 0.5f));
        box->center = Vec3(0, 0.8f, 0);
        Rigidbody* rb = Body(o, false, false);
        rb->freezeRotation = true;
        rb->freezePositionY = true;
        rb->continuous = c.continuous;
        world.Frame();
        const float speed = c.speed;
        OnStep(o, [rb, speed](StepHook&) { rb->SetVelocity(Vec3(0, 0.3f, speed)); });
        world.Simulate(1.0);
        const Vec3 p = o->transform().position();
        EXPECT_EQ(p.z > 5, c.passes) << c.name << " ended at z " << p.z;
        EXPECT_NEAR(p.y, 0, 1e-4f) << c.name;
        world.loop().Destroy(o);
        world.Frame();
    }
}

}  // namespace
}  // namespace engine::test
