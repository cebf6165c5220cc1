#include <cmath>

#include "PhysicsTestKit.h"
#include "engine/core/TypeRegistry.h"

namespace engine::test {

class StayCounter : public Component {
    ENGINE_COMPONENT(StayCounter, Component)
public:
    int stays = 0;
    void OnTriggerStay(Collider&) override { ++stays; }
};
/// Hears triggers only through the hook it inherits.
class InheritedStayCounter : public StayCounter {
    ENGINE_COMPONENT(InheritedStayCounter, StayCounter)
};
/// Each hears one trigger hook of its own.
class EnterCounter : public Component {
    ENGINE_COMPONENT(EnterCounter, Component)
public:
    int enters = 0;
    void OnTriggerEnter(Collider&) override { ++enters; }
};
class ExitCounter : public Component {
    ENGINE_COMPONENT(ExitCounter, Component)
public:
    int exits = 0;
    void OnTriggerExit(Collider&) override { ++exits; }
};
ENGINE_REGISTER_COMPONENT(StayCounter) {}
ENGINE_REGISTER_COMPONENT(InheritedStayCounter) {}
ENGINE_REGISTER_COMPONENT(EnterCounter) {}
ENGINE_REGISTER_COMPONENT(ExitCounter) {}

namespace {

// Distance from a point to an axis-aligned box (0 inside).
float DistanceToBox(Vec3 p, Vec3 center, Vec3 half) {
    const Vec3 d = glm::max(glm::abs(p - center) - half, Vec3(0));
    return glm::length(d);
}

enum class Motion { Falling, Pushed, Kinematic };
struct MoverCase {
    const char* name;
    Motion motion;
    Vec3 start;
};
void PrintTo(const MoverCase& c, std::ostream* os) { *os << c.name; }

class TriggerMotionTest : public PhysicsTest, public ::testing::WithParamInterface<MoverCase> {};

// A sphere passes through a static box trigger. Every step must report exactly what the shapes did at
// that step: enter once when they start to overlap, stay on each step they overlap, exit once after.
TEST_P(TriggerMotionTest, EnterStayExitFollowTheOverlap) {
    const MoverCase& c = GetParam();
    const Vec3 zoneHalf(1.0f, 0.5f, 1.0f);
    const float r = 0.25f;
    SceneObject* zone = Object("Zone");
    Box(zone, zoneHalf * 2.0f, true);
    TriggerLog* zoneLog = Log(zone);

    SceneObject* mover = Object("Mover", c.start);
    Sphere(mover, r);
    TriggerLog* moverLog = Log(mover);
    Rigidbody* rb = Body(mover, c.motion == Motion::Kinematic, c.motion == Motion::Falling);
    if (c.motion == Motion::Pushed) OnStep(mover, [rb](StepHook&) { rb->AddForce(Vec3(6, 0, 0)); });
    if (c.motion == Motion::Kinematic)
        OnStep(mover, [](StepHook& h) { h.transform().Translate(Vec3(0.05f, 0, 0)); });

    bool inside = false;
    int enters = 0, exits = 0, stays = 0;
    for (int step = 0; step < 150; ++step) {
        const Vec3 before = mover->transform().position();
        world.Frame();
        // Contacts are taken where the simulation starts the step: a dynamic body where the last step
        // left it, a kinematic one where its physics hook has just put it.
        const Vec3 at = c.motion == Motion::Kinematic ? mover->transform().position() : before;
        const float gap = DistanceToBox(at, Vec3(0), zoneHalf) - r;
        const std::string got = zoneLog->At(Time::frameCount, "Mover");
        ASSERT_EQ(got, moverLog->At(Time::frameCount, "Zone")) << "step " << step;
        bool now = inside;
        if (gap < -1e-3f) now = true;
        else if (gap > 1e-3f) now = false;
        else now = !got.empty() && got != "X";  // touching: either answer is fine
        const std::string want = inside && now ? "S" : now ? "E" : inside ? "X" : "";
        ASSERT_EQ(got, want) << "step " << step << " at " << at.x << "," << at.y << " gap " << gap;
        enters += want == "E";
        exits += want == "X";
        stays += want == "S";
        inside = now;
    }
    EXPECT_EQ(enters, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_GT(stays, 3);
}

INSTANTIATE_TEST_SUITE_P(Movers, TriggerMotionTest,
                         ::testing::Values(MoverCase{"Falling", Motion::Falling, Vec3(0.3f, 3, 0)},
                                           MoverCase{"Pushed", Motion::Pushed, Vec3(-3, 0.2f, 0)},
                                           MoverCase{"Kinematic", Motion::Kinematic, Vec3(-2.5f, 0, 0.4f)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walkers through a box or sphere zone: a capsule off its body's origin (an enemy's shape) and a turned
// box. Each enters when its side, rounded end or corner first reaches the zone and leaves when it no
// longer does.
TEST_F(PhysicsTest, ShapesEnterAndLeaveTriggersAsTheyTouch) {
    enum Walker { RaisedCapsule, CapsuleAlongX, TurnedBox };
    struct Case {
        const char* name;
        bool sphereZone;
        Walker walker;
        float enterX, exitX;  // the walker's x between which the shapes overlap
    } cases[] = {
        {"capsuleSide", false, RaisedCapsule, -1.3f, 1.3f},   // box half 1; capsule side 0.3 from its axis
        {"capsuleEnd", true, CapsuleAlongX, -1.25f, 1.25f},   // sphere 0.5; capsule end 0.75 from its centre
        {"boxCorner", false, TurnedBox, -1.7071f, 1.7071f},   // corner of a half-0.5 box turned 45 degrees
    };
    for (const Case& c : cases) {
        SceneObject* zone = Object(std::string(c.name) + "Zone");
        if (c.sphereZone) {
            Sphere(zone, 0.5f, true);
        } else {
            Box(zone, Vec3(2, 1, 2), true);
        }
        TriggerLog* log = Log(zone);
        SceneObject* walker = Object("Walker", Vec3(-2.02f, 0, 0));
        Body(walker, true, false);
        if (c.walker == TurnedBox) {
            walker->transform().SetEulerAngles(Vec3(0, 45, 0));
            Box(walker, Vec3(1, 0.5f, 1));
        } else {
            auto* cap = walker->AddComponent<CapsuleCollider>();
            cap->direction = c.walker == CapsuleAlongX ? 0 : 1;
            cap->radius = c.walker == CapsuleAlongX ? 0.25f : 0.3f;
            cap->height = c.walker == CapsuleAlongX ? 1.5f : 1.2f;
            if (c.walker == RaisedCapsule) cap->center = Vec3(0, 0.3f, 0);
        }
        OnStep(walker, [](StepHook& h) { h.transform().Translate(Vec3(0.05f, 0, 0)); });
        bool inside = false;
        int enters = 0;
        for (int step = 0; step < 90; ++step) {
            world.Frame();
            const float x = walker->transform().position().x;
            const bool now = x > c.enterX && x < c.exitX;
            const std::string want = inside && now ? "S" : now ? "E" : inside ? "X" : "";
            ASSERT_EQ(log->At(Time::frameCount, "Walker"), want) << c.name << " at x " << x;
            enters += want == "E";
            inside = now;
        }
        EXPECT_EQ(enters, 1) << c.name;
        engine::Destroy(zone);
        engine::Destroy(walker);
        world.Frame();
    }
}

// A drop that has come to rest in a pickup zone: it lies still far longer than Bullet's sleep delay,
// and the zone must still hear it every step.
TEST_F(PhysicsTest, BodyAtRestInATriggerStaysEveryStep) {
    SceneObject* ground = Object("Ground", Vec3(0, -0.5f, 0));
    Box(ground, Vec3(10, 1, 10));
    SceneObject* zone = Object("Zone", Vec3(0, 0.5f, 0));
    Box(zone, Vec3(2), true);
    TriggerLog* zoneLog = Log(zone);
    SceneObject* drop = Object("Drop", Vec3(0, 0.3f, 0));
    Sphere(drop, 0.25f);
    Rigidbody* rb = Body(drop);
    world.Simulate(5.0);
    ASSERT_LT(glm::length(rb->velocity()), 1e-3f);
    const std::string all = zoneLog->All("Drop");
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all, "E" + std::string(all.size() - 1, 'S'));
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Drop"), "S");
}

TEST_F(PhysicsTest, ObjectInTwoTriggersLeavesEachSeparately) {
    SceneObject* a = Object("A", Vec3(0, 0, 0));
    Box(a, Vec3(2), true);
    TriggerLog* logA = Log(a);
    SceneObject* b = Object("B", Vec3(1.5f, 0, 0));
    Box(b, Vec3(2), true);
    TriggerLog* logB = Log(b);
    SceneObject* mover = Object("Mover", Vec3(0.75f, 0, 0));
    Sphere(mover, 0.2f);
    Body(mover, true);
    OnStep(mover, [](StepHook& h) { h.transform().Translate(Vec3(0.1f, 0, 0)); });

    world.Frames(40);
    // In both from the first step; out of A past x = 1.2, out of B only past x = 2.7.
    const std::string inA = logA->All("Mover"), inB = logB->All("Mover");
    ASSERT_EQ(inA.front(), 'E');
    ASSERT_EQ(inB.front(), 'E');
    EXPECT_EQ(inA.find('X'), inA.size() - 1);
    EXPECT_EQ(inB.find('X'), inB.size() - 1);
    int64_t exitA = 0, exitB = 0;
    for (const auto& e : logA->events)
        if (e.type == 'X') exitA = e.frame;
    for (const auto& e : logB->events)
        if (e.type == 'X') exitB = e.frame;
    EXPECT_GE(exitB - exitA, 10);
    EXPECT_EQ(logB->At(exitA, "Mover"), "S");
    EXPECT_EQ(physics().triggerPairCount(), 0u);
}

// The character's layout: a body on the root, its body collider and attack area below it.
TEST_F(PhysicsTest, EventsReachBothObjectsAndEachSidesBodyOwner) {
    SceneObject* root = Object("Player", Vec3(-3, 0, 0));
    Body(root, true);
    TriggerLog* rootLog = Log(root);
    SceneObject* bodyPart = Object("PlayerBody", Vec3(0), &root->transform());
    Sphere(bodyPart, 0.3f);
    TriggerLog* partLog = Log(bodyPart);
    SceneObject* atk = Object("AtkArea", Vec3(0.5f, 0, 0), &root->transform());
    Sphere(atk, 0.6f, true);
    TriggerLog* atkLog = Log(atk);

    SceneObject* tower = Object("TowerZone", Vec3(0, 0, 2.5f));
    Box(tower, Vec3(1), true);
    TriggerLog* towerLog = Log(tower);
    SceneObject* tree = Object("Tree", Vec3(0, 0, 0));
    Box(tree, Vec3(0.5f));
    TriggerLog* treeLog = Log(tree);

    world.Frame();
    // Colliders of one body never meet each other, though the attack area overlaps the body.
    EXPECT_TRUE(rootLog->events.empty());
    EXPECT_TRUE(partLog->events.empty());
    EXPECT_TRUE(atkLog->events.empty());
    EXPECT_EQ(bodyPart->GetComponent<Collider>()->attachedRigidbody(), root->GetComponent<Rigidbody>());
    EXPECT_EQ(atk->GetComponent<Collider>()->attachedRigidbody(), root->GetComponent<Rigidbody>());

    // The attack area (a trigger on the body) reaches the static tree first.
    root->transform().SetPosition(Vec3(-1.2f, 0, 0));
    world.Frame();
    const int64_t f = Time::frameCount;
    EXPECT_EQ(treeLog->At(f, "AtkArea"), "E");
    EXPECT_EQ(atkLog->At(f, "Tree"), "E");
    EXPECT_EQ(rootLog->At(f, "Tree"), "E");
    EXPECT_EQ(partLog->At(f, "Tree"), "");

    // The body collider enters the static tower trigger.
    root->transform().SetPosition(Vec3(0, 0, 2.0f));
    world.Frame();
    const int64_t g = Time::frameCount;
    EXPECT_EQ(towerLog->At(g, "PlayerBody"), "E");
    EXPECT_EQ(partLog->At(g, "TowerZone"), "E");
    EXPECT_EQ(atkLog->At(g, "TowerZone"), "E");  // trigger meets trigger
    // The body's owner hears from each of its colliders: the body collider and the attack area.
    EXPECT_EQ(rootLog->At(g, "TowerZone"), "EE");
    EXPECT_EQ(rootLog->At(g, "Tree"), "X");
}

// Trigger hooks reach the classes that have them, inherited ones included, each its own hooks.
TEST_F(PhysicsTest, TriggerEventsReachTheComponentsThatHearThem) {
    EXPECT_TRUE(TypeHearsTriggers(TriggerLog::StaticType()));
    EXPECT_TRUE(TypeHearsTriggers(InheritedStayCounter::StaticType()));
    EXPECT_FALSE(TypeHearsTriggers(StepHook::StaticType()));
    SceneObject* zone = Object("Zone");
    Box(zone, Vec3(2), true);
    auto* zoneEnters = zone->AddComponent<EnterCounter>();
    auto* zoneExits = zone->AddComponent<ExitCounter>();
    SceneObject* mover = Object("Mover", Vec3(0.2f, 0, 0));
    Sphere(mover, 0.3f);
    Body(mover, true);
    auto* counter = mover->AddComponent<InheritedStayCounter>();
    auto* moverExits = mover->AddComponent<ExitCounter>();
    OnStep(mover, [](StepHook&) {});
    world.Frames(3);
    EXPECT_EQ(counter->stays, 2);
    EXPECT_EQ(zoneEnters->enters, 1);
    EXPECT_EQ(zoneExits->exits, 0);
    mover->transform().SetPosition(Vec3(5, 0, 0));
    world.Frames(2);
    EXPECT_EQ(counter->stays, 2);
    EXPECT_EQ(zoneEnters->enters, 1);
    EXPECT_EQ(zoneExits->exits, 1);
    EXPECT_EQ(moverExits->exits, 1);
}

struct PairCase {
    const char* name;
    bool triggerHasBody;
    bool otherHasBody;
    bool otherIsTrigger;
    bool reports;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class TriggerPairTest : public PhysicsTest, public ::testing::WithParamInterface<PairCase> {};

// At least one side must move with a body; two static colliders never report to each other.
TEST_P(TriggerPairTest, WhichPairsReport) {
    const PairCase& c = GetParam();
    SceneObject* t = Object("T");
    Sphere(t, 1.0f, true);
    if (c.triggerHasBody) Body(t, true);
    TriggerLog* log = Log(t);
    SceneObject* o = Object("O", Vec3(0.5f, 0, 0));
    Box(o, Vec3(1), c.otherIsTrigger);
    if (c.otherHasBody) Body(o, true);
    world.Frames(2);
    EXPECT_EQ(log->All("O"), c.reports ? "ES" : "");
}

INSTANTIATE_TEST_SUITE_P(Pairs, TriggerPairTest,
                         ::testing::Values(PairCase{"StaticStatic", false, false, false, false},
                                           PairCase{"StaticTriggers", false, false, true, false},
                                           PairCase{"StaticTriggerKinematicOther", false, true, false, true},
                                           PairCase{"KinematicTriggerStaticOther", true, false, false, true},
                                           PairCase{"KinematicTriggers", true, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Removal { Deactivate, DisableCollider, DestroyObject, DestroyCollider };
void PrintTo(Removal r, std::ostream* os) {
    constexpr const char* kNames[] = {"Deactivate", "DisableCollider", "DestroyObject", "DestroyCollider"};
    *os << kNames[static_cast<int>(r)];
}
class TriggerRemovalTest : public PhysicsTest, public ::testing::WithParamInterface<Removal> {};

// Taking a collider out of the simulation ends its contacts silently.
TEST_P(TriggerRemovalTest, RemovedColliderGetsNoExit) {
    SceneObject* zone = Object("Zone");
    Box(zone, Vec3(2), true);
    TriggerLog* zoneLog = Log(zone);
    SceneObject* mover = Object("Mover", Vec3(0.2f, 0, 0));
    SphereCollider* col = Sphere(mover, 0.3f);
    Body(mover, true);
    TriggerLog* moverLog = Log(mover);
    world.Frames(3);
    ASSERT_EQ(zoneLog->All("Mover"), "ESS");

    switch (GetParam()) {
        case Removal::Deactivate: mover->SetActive(false); break;
        case Removal::DisableCollider: col->SetEnabled(false); break;
        case Removal::DestroyObject: engine::Destroy(mover); break;
        case Removal::DestroyCollider: engine::Destroy(col); break;
    }
    world.Frames(3);
    EXPECT_EQ(zoneLog->All("Mover"), "ESS");
    EXPECT_EQ(physics().triggerPairCount(), 0u);
    if (GetParam() == Removal::DestroyObject) return;
    EXPECT_EQ(moverLog->All("Zone"), "ESS");

    // Back in the simulation while inside: a fresh contact.
    if (GetParam() == Removal::Deactivate) mover->SetActive(true);
    if (GetParam() == Removal::DisableCollider) col->SetEnabled(true);
    if (GetParam() == Removal::DestroyCollider) Sphere(mover, 0.3f);
    world.Frames(2);
    EXPECT_EQ(zoneLog->All("Mover"), "ESSES");
}

INSTANTIATE_TEST_SUITE_P(Ways, TriggerRemovalTest,
                         ::testing::Values(Removal::Deactivate, Removal::DisableCollider, Removal::DestroyObject,
                                           Removal::DestroyCollider),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// A callback that destroys or deactivates things: nothing later in the same step sees them.
TEST_F(PhysicsTest, CallbacksNeverSeeWhatAnEarlierCallbackRemoved) {
    SceneObject* zone = Object("Zone");
    Box(zone, Vec3(4), true);
    TriggerLog* zoneLog = Log(zone);
    TriggerLog* zoneLog2 = Log(zone);
    SceneObject* first = Object("First", Vec3(-0.5f, 0, 0));
    Sphere(first, 0.3f);
    Body(first, true);
    TriggerLog* firstLog = Log(first);
    SceneObject* second = Object("Second", Vec3(0.5f, 0, 0));
    Sphere(second, 0.3f);
    Body(second, true);
    TriggerLog* secondLog = Log(second);
    SceneObject* third = Object("Third", Vec3(0, 0.5f, 0));
    Sphere(third, 0.3f);
    Body(third, true);
    TriggerLog* thirdLog = Log(third);

    // Movers that get destroyed cannot be asked afterwards: they report here.
    std::vector<std::string> moversHeard;
    for (TriggerLog* l : {firstLog, secondLog})
        l->onEvent = [&](TriggerLog& self, char, Collider&) { moversHeard.push_back(self.gameObject().name()); };
    // The zone's first receiver destroys whatever enters; on the third it deactivates the zone itself.
    zoneLog->onEvent = [&](TriggerLog&, char type, Collider& other) {
        if (type != 'E') return;
        if (&other.gameObject() == third) zone->SetActive(false);
        else engine::Destroy(&other.gameObject());
    };
    world.Frame();
    // The zone collider is older than the movers, so it handles them in creation order.
    EXPECT_EQ(zoneLog->All("First"), "E");
    EXPECT_EQ(zoneLog->All("Second"), "E");
    EXPECT_EQ(zoneLog->All("Third"), "E");
    EXPECT_TRUE(zoneLog2->events.empty());
    EXPECT_TRUE(moversHeard.empty());
    EXPECT_TRUE(thirdLog->events.empty());
    world.Frames(2);
    EXPECT_EQ(zoneLog->events.size(), 3u);
    EXPECT_TRUE(thirdLog->events.empty());
}

// A body of several colliders meets a trigger collider by collider: each child enters and leaves on
// its own, and the trigger is told which one it was.
TEST_F(PhysicsTest, EachColliderOfABodyMeetsATriggerOnItsOwn) {
    SceneObject* zone = Object("Zone", Vec3(2, 0, 0));
    Box(zone, Vec3(1), true);
    TriggerLog* zoneLog = Log(zone);
    SceneObject* root = Object("Cart", Vec3(0));
    Body(root, true);
    Sphere(Object("Left", Vec3(-2, 0, 0), &root->transform()), 0.3f);
    Box(Object("Right", Vec3(2, 0, 0), &root->transform()), Vec3(0.5f));
    world.Frames(2);
    EXPECT_EQ(zoneLog->All("Right"), "ES");
    EXPECT_EQ(zoneLog->All("Left"), "");

    // Both children inside a zone grown to hold them; then only the left one.
    zone->transform().SetPosition(Vec3(0));
    zone->GetComponent<BoxCollider>()->size = Vec3(5, 1, 1);
    world.Frame();
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Right"), "S");
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Left"), "E");
    root->transform().SetPosition(Vec3(1.5f, 0, 0));
    world.Frame();
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Right"), "X");
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Left"), "S");
}

// A pair in contact keeps being told to whoever listens now: listeners added, destroyed or added again
// during a long stay, on the trigger's object and on the other side's body owner.
TEST_F(PhysicsTest, ListenersThatComeAndGoDuringAStayHearFromTheNextStep) {
    SceneObject* zone = Object("Zone");
    Box(zone, Vec3(4), true);
    SceneObject* owner = Object("Owner", Vec3(0.5f, 0, 0));
    Body(owner, true);
    SceneObject* part = Object("Part", Vec3(0), &owner->transform());
    Sphere(part, 0.3f);
    world.Frames(2);

    TriggerLog* zoneLog = Log(zone);
    TriggerLog* ownerLog = Log(owner);
    world.Frame();
    EXPECT_EQ(zoneLog->At(Time::frameCount, "Part"), "S");
    EXPECT_EQ(ownerLog->At(Time::frameCount, "Zone"), "S");

    engine::Destroy(zoneLog);
    engine::Destroy(ownerLog);
    TriggerLog* partLog = Log(part);
    world.Frame();
    EXPECT_EQ(partLog->At(Time::frameCount, "Zone"), "S");

    TriggerLog* zoneLog2 = Log(zone);
    TriggerLog* ownerLog2 = Log(owner);
    world.Frames(2);
    EXPECT_EQ(zoneLog2->All("Part"), "SS");
    EXPECT_EQ(ownerLog2->All("Zone"), "SS");
    EXPECT_EQ(partLog->All("Zone"), "SSS");
}

TEST_F(PhysicsTest, NewSphereRadiusTakesEffectAtTheNextStep) {
    SceneObject* net = Object("Net");
    SphereCollider* s = Sphere(net, 0.5f, true);
    TriggerLog* log = Log(net);
    SceneObject* beast = Object("Beast", Vec3(2, 0, 0));
    Sphere(beast, 0.4f);
    Body(beast, true);
    world.Frames(3);
    EXPECT_EQ(log->All("Beast"), "");

    s->SetRadius(1.8f);
    world.Frame();
    EXPECT_EQ(log->At(Time::frameCount, "Beast"), "E");
    world.Frame();
    EXPECT_EQ(log->At(Time::frameCount, "Beast"), "S");

    s->radius = 1.0f;  // a plain field write works the same
    world.Frame();
    EXPECT_EQ(log->At(Time::frameCount, "Beast"), "X");
    s->SetEnabled(false);
    s->SetRadius(3);
    s->SetEnabled(true);
    world.Frame();
    EXPECT_EQ(log->At(Time::frameCount, "Beast"), "E");
}

}  // namespace
}  // namespace engine::test
