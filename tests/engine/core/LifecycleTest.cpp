/*
 * Drives a small world frame by frame and compares the hooks its components logged with the
 * expected sequence. Recorder components write to one shared log, which TakeLog empties, so each
 * check sees just what happened since the last one. The tests cover hook order and physics steps,
 * activation, deferred destruction, look-ups by type, scene loading and the systems owned by the
 * loop. Since the log and the Manager reference are static, they outlive each test's world, and
 * tests clear what would otherwise leak into the next check.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace engine;
using test::HookLog;
using test::Recorder;

namespace {
std::vector<std::string> TakeLog() {
    std::vector<std::string> out;
    // Swapping with an empty vector hands over the entries and clears the shared log in one go.
    out.swap(HookLog());
    return out;
}
using Strings = std::vector<std::string>;

// A two-level family beside Recorder, for look-ups by base type.
class Shouter : public Recorder {
    ENGINE_COMPONENT(Shouter, Recorder)
};
// Not a Recorder, so look-ups for Recorder have to pass over it even when it was added first.
class Whisperer : public Component {
    ENGINE_COMPONENT(Whisperer, Component)
};
}  // namespace

ENGINE_REGISTER_COMPONENT(Shouter) {}
ENGINE_REGISTER_COMPONENT(Whisperer) {}

TEST(Lifecycle, HookOrderOverFramesWithZeroOneAndThreePhysicsSteps) {
    test::TestWorld w;
    // Drops whatever an earlier test left in the shared log.
    TakeLog();
    SceneObject* o = w.Create("o");
    o->AddComponent<Recorder>();
    EXPECT_EQ(TakeLog(), (Strings{"r:create", "r:enable"}));

    w.loop().Frame(0.0125f);  // accumulator 0.0125: no step
    EXPECT_EQ(TakeLog(), (Strings{"r:start", "r:frame", "r:after"}));
    w.loop().Frame(0.0125f);  // 0.025: one step
    EXPECT_EQ(TakeLog(), (Strings{"r:physics", "r:frame", "r:after"}));
    // The expected counts follow from a 0.02 s step: the frame before had 0.025 s, ran one step
    // and left 0.005 s over.
    w.loop().Frame(0.055f);  // 0.005 + 0.055 = 0.06: three steps
    EXPECT_EQ(TakeLog(), (Strings{"r:physics", "r:physics", "r:physics", "r:frame", "r:after"}));
}

TEST(Lifecycle, AtMostEightStepsAndDeltaCapped) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    o->AddComponent<Recorder>();
    TakeLog();
    w.loop().Frame(5.0f);  // capped at 1/3 s: 16 steps due, 8 run
    int steps = 0;
    // Each comparison adds 0 or 1, so this counts the physics entries and ignores the other hooks.
    for (const auto& s : TakeLog()) steps += s == "r:physics";
    EXPECT_EQ(steps, 8);
    // The cap applies to the scaled delta alone; the unscaled one keeps the full 5 s.
    EXPECT_NEAR(Time::deltaTime, 1.0f / 3.0f, 1e-6f);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, 5.0f);
}

TEST(Lifecycle, StartRunsBeforeFirstPhysicsStepOfAComponentEnabledMidFrame) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    o->AddComponent<Recorder>()->label = "a";
    // Lets a get past its start, so that b is the one component still waiting for its own.
    w.Frames(2);
    TakeLog();
    SceneObject* late = w.Create("late");
    late->AddComponent<Recorder>()->label = "b";
    // Discards b's create and enable entries, which were logged as soon as the component was
    // added.
    TakeLog();
    w.loop().Frame(0.02f);
    const Strings log = TakeLog();
    // b starts at the frame's first start point, before any step or frame hook of b.
    auto pos = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(pos("b:start"), pos("b:physics"));
    EXPECT_LT(pos("b:start"), pos("b:frame"));
}

TEST(Lifecycle, InactiveObjectCreatesOnlyAtFirstActivation) {
    test::TestWorld w;
    TakeLog();
    // The last argument makes the object inactive, so adding the component must log nothing yet.
    SceneObject* o = w.Create("o", nullptr, false);
    o->AddComponent<Recorder>();
    w.Frames(3);
    EXPECT_TRUE(TakeLog().empty());
    o->SetActive(true);
    EXPECT_EQ(TakeLog(), (Strings{"r:create", "r:enable"}));
    // Switched off and on before any frame has run: the start hook is still pending, and the next
    // frame must run it exactly once.
    o->SetActive(false);
    o->SetActive(true);
    EXPECT_EQ(TakeLog(), (Strings{"r:disable", "r:enable"}));  // no second create
    w.loop().Frame(0.001f);  // too short for a physics step
    EXPECT_EQ(TakeLog(), (Strings{"r:start", "r:frame", "r:after"}));
}

TEST(Lifecycle, DeactivatingAParentDisablesActiveDescendantsOnly) {
    test::TestWorld w;
    SceneObject* root = w.Create("root");
    root->AddComponent<Recorder>()->label = "root";
    SceneObject* a = w.Create("a", &root->transform());
    a->AddComponent<Recorder>()->label = "a";
    SceneObject* b = w.Create("b", &root->transform());
    b->AddComponent<Recorder>()->label = "b";
    // b is off by its own flag, not through its parent, so switching root off and on must neither
    // log anything for b nor wake it.
    b->SetActive(false);
    TakeLog();
    root->SetActive(false);
    EXPECT_EQ(TakeLog(), (Strings{"root:disable", "a:disable"}));
    // a keeps its own flag while its parent is off, which is why it comes back together with root.
    EXPECT_FALSE(a->activeInHierarchy());
    EXPECT_TRUE(a->activeSelf());
    root->SetActive(true);
    EXPECT_EQ(TakeLog(), (Strings{"root:enable", "a:enable"}));
    EXPECT_FALSE(b->activeInHierarchy());
}

TEST(Lifecycle, DestroyedObjectReadsAsNoneAtOnceAndGoesAtFrameEnd) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Recorder* r = o->AddComponent<Recorder>();
    SceneObject* child = w.Create("child", &o->transform());
    // References to the object, its component and its child: destroying the parent has to clear
    // all three at once, before any memory is released.
    Ref<SceneObject> ref(o);
    Ref<Recorder> rref(r);
    Ref<SceneObject> childRef(child);
    w.Frame();
    TakeLog();
    const size_t before = w.loop().objects().size();
    w.loop().Destroy(o);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(rref);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(w.loop().Find("o"), nullptr);
    // The disable hook runs inside Destroy itself, while the destroy hook waits for the end of the
    // frame.
    EXPECT_EQ(TakeLog(), (Strings{"r:disable"}));
    EXPECT_EQ(w.loop().objects().size(), before);  // still held until the frame's end
    w.Frame();
    EXPECT_EQ(TakeLog(), (Strings{"r:destroy"}));  // no frame hook after the destroy
    // Two objects go, o and its child.
    EXPECT_EQ(w.loop().objects().size(), before - 2);
}

TEST(Lifecycle, DestroyingAComponentKeepsTheObject) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Recorder* r = o->AddComponent<Recorder>();
    Ref<Recorder> ref(r);
    w.Frame();
    TakeLog();
    w.loop().Destroy(r);
    EXPECT_FALSE(ref);
    // The look-up already skips the component, although its destroy hook has not run yet.
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    w.Frame();
    EXPECT_EQ(TakeLog(), (Strings{"r:disable", "r:destroy"}));
    EXPECT_TRUE(o->IsAlive());
}

TEST(Lifecycle, LookUpsByTypeFindDerivedComponentsInOrderAndSkipDestroyedOnes) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    // The order of adding matters: GetComponent returns the first match, so loud has to come
    // before plain for the checks below.
    Whisperer* quiet = o->AddComponent<Whisperer>();
    Shouter* loud = o->AddComponent<Shouter>();
    Recorder* plain = o->AddComponent<Recorder>();
    EXPECT_EQ(o->GetComponent<Recorder>(), loud) << "a derived component is one of its base";
    EXPECT_EQ(o->GetComponent<Shouter>(), loud);
    EXPECT_EQ(o->GetComponent<Whisperer>(), quiet);
    EXPECT_EQ(o->GetComponent<Transform>(), &o->transform());
    std::vector<Recorder*> all;
    o->GetComponents(all);
    EXPECT_EQ(all, (std::vector<Recorder*>{loud, plain}));
    std::vector<Component*> every;
    o->GetComponents(every);
    EXPECT_EQ(every.size(), 4u) << "the transform and the three";

    SceneObject* child = w.Create("child", &o->transform());
    EXPECT_EQ(child->GetComponent<Recorder>(), nullptr);
    // The child has no Shouter, so the search climbs to its parent.
    EXPECT_EQ(child->GetComponentInParent<Shouter>(), loud);
    // The search includes the object it starts from, since quiet sits on o itself and not on the
    // child.
    EXPECT_EQ(o->GetComponentInChildren<Whisperer>(), quiet);

    // No frame runs between this and the next checks, so they show that a destroyed component is
    // skipped while it is still waiting to be removed.
    w.loop().Destroy(loud);
    EXPECT_EQ(o->GetComponent<Recorder>(), plain);
    EXPECT_EQ(o->GetComponent<Shouter>(), nullptr);
    w.loop().Destroy(quiet);
    EXPECT_EQ(o->GetComponent<Whisperer>(), nullptr);
    w.Frame();
    EXPECT_EQ(o->GetComponent<Recorder>(), plain);
}

TEST(Lifecycle, ComponentDestroyIsDeferredAndRunsOnDestroyOnceEvenIfItsObjectFollows) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Recorder* r = o->AddComponent<Recorder>();
    w.Frame();
    TakeLog();
    w.loop().Destroy(r);
    // Reads the log without emptying it, so the disable entry shows up again in the final
    // comparison.
    EXPECT_EQ(HookLog(), (Strings{"r:disable"}));  // its destroy hook waits for the frame's end
    // The component is now due for destruction twice, by itself and through its object, yet one
    // destroy entry is expected.
    w.loop().Destroy(o);
    w.Frame();
    EXPECT_EQ(TakeLog(), (Strings{"r:disable", "r:destroy"}));
}

namespace {
class Manager : public Component {
    ENGINE_COMPONENT(Manager, Component)
public:
    static inline Ref<Manager> instance;
    static inline int created = 0;
    int id = 0;
    void OnCreate() override {
        id = ++created;
        // A Ref to a destroyed manager reads as none, so the manager of a reloaded scene takes the
        // place by itself. While one is alive, a later one leaves it alone.
        if (!instance) instance = this;
    }
};
ENGINE_REGISTER_COMPONENT(Manager) {}
}  // namespace

TEST(Lifecycle, StaticRefToManagerReadsAsNoneAfterSceneReload) {
    test::TestWorld w;
    // Stands in for scene files: each load, whatever its name, creates one object with a Manager.
    ScopedSceneLoader loader([](MainLoop& loop, const std::string&) {
        loop.CreateObject("manager")->AddComponent<Manager>();
        return true;
    });
    ASSERT_TRUE(w.loop().LoadSceneNow("A"));
    Manager* first = Manager::instance.Get();
    ASSERT_NE(first, nullptr);
    // Copied now because first must not be dereferenced once the reload has destroyed its object.
    const int firstId = first->id;
    SceneObject* keep = w.Create("keep");
    // Persistent objects survive a scene load; keep must still be found under the same pointer
    // afterwards.
    keep->SetPersistent(true);
    w.loop().LoadScene("A");
    EXPECT_EQ(Manager::instance.Get(), first);  // the load waits for the frame's end
    w.Frame();
    // The old manager died with its scene; the new one registered in its OnCreate.
    ASSERT_TRUE(Manager::instance);
    EXPECT_EQ(Manager::instance->id, firstId + 1);
    EXPECT_EQ(w.loop().Find("keep"), keep);
    // A reference taken before the reload reads as none even if memory is reused.
    Ref<Manager> old = Manager::instance;
    w.loop().LoadScene("A");
    w.Frame();
    EXPECT_TRUE(Manager::instance);
    EXPECT_FALSE(old);
    // The reference is static, so it is cleared here rather than left to outlast this world.
    Manager::instance.Reset();
}

TEST(Lifecycle, AScopedSceneLoaderPutsThePreviousOneBack) {
    test::TestWorld w;  // installs the loader that reads scene files
    Strings loads;
    {
        ScopedSceneLoader outer([&](MainLoop&, const std::string& n) {
            loads.push_back("outer " + n);
            return true;
        });
        {
            ScopedSceneLoader inner([&](MainLoop&, const std::string& n) {
                loads.push_back("inner " + n);
                return true;
            });
            // The innermost loader gets the call; once its scope closes, the next load goes to the
            // outer one.
            EXPECT_TRUE(w.loop().LoadSceneNow("A"));
        }
        EXPECT_TRUE(w.loop().LoadSceneNow("B"));
    }
    EXPECT_EQ(loads, (Strings{"inner A", "outer B"}));
    // The file loader is back: a scene that is on no disk fails instead of reaching a dead lambda.
    EXPECT_FALSE(w.loop().LoadSceneNow("NoSuchScene"));
}

TEST(Lifecycle, HooksOnlyForOverriddenMethods) {
    // The mask holds just the per-step and per-frame hooks. Manager overrides OnCreate and still
    // has 0.
    EXPECT_EQ(Recorder::StaticType().hooks, kHookPhysicsStep | kHookFrame | kHookAfterFrame);
    EXPECT_EQ(Manager::StaticType().hooks, 0u);
}

TEST(Lifecycle, DisabledComponentGetsNoFrameHooks) {
    test::TestWorld w;
    SceneObject* o = w.Create("o");
    Recorder* r = o->AddComponent<Recorder>();
    w.Frame();
    r->SetEnabled(false);
    // Drops the disable entry, so the empty log below speaks for the two frames alone.
    TakeLog();
    w.Frames(2);
    EXPECT_TRUE(TakeLog().empty());
    r->SetEnabled(true);
    w.loop().Frame(0.001f);  // too short for a physics step
    // No second start entry: the component had started before it was disabled.
    EXPECT_EQ(TakeLog(), (Strings{"r:enable", "r:frame", "r:after"}));
}

namespace {
struct CountingSystem : EngineSystem {
    explicit CountingSystem(MainLoop&) {}
    int frames = 0;
    void UpdateTweens() override { ++frames; }
};
struct OtherSystem : EngineSystem {
    explicit OtherSystem(MainLoop&) {}
};
}  // namespace

TEST(Lifecycle, EachSystemIsMadeOnceAndFoundByItsTypeOnly) {
    test::TestWorld world;
    MainLoop& loop = world.loop();
    // FindSystem only looks and makes nothing; the first GetSystem creates the system, and later
    // calls return that same one.
    EXPECT_EQ(loop.FindSystem<CountingSystem>(), nullptr);
    CountingSystem& made = loop.GetSystem<CountingSystem>();
    EXPECT_EQ(&loop.GetSystem<CountingSystem>(), &made);
    EXPECT_EQ(loop.FindSystem<CountingSystem>(), &made);
    // Another system of a type never asked for is not taken for one that exists.
    EXPECT_EQ(loop.FindSystem<OtherSystem>(), nullptr);
    OtherSystem& other = loop.GetSystem<OtherSystem>();
    // Both are cast to their common base because pointers to unrelated types cannot be compared.
    EXPECT_NE(static_cast<EngineSystem*>(&other), static_cast<EngineSystem*>(&made));
    EXPECT_EQ(loop.FindSystem<CountingSystem>(), &made);
    world.Frames(3);
    // The look-ups and the second system must not have added another CountingSystem or an extra
    // call: three frames, three updates.
    EXPECT_EQ(made.frames, 3);  // one system, run once a frame
}
