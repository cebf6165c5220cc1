/*
 * Loads scenes and templates from JSON text or temporary files and checks the objects, references,
 * hook order and error reports that result. Small components defined here are registered by name,
 * so the JSON can create them and the tests can read back what the loader wrote. Tests that need
 * files build an AssetsDir, which points the resource root at a temporary folder until it goes out
 * of scope. Hook calls land in one log shared by the tests, so it is cleared just before the step
 * being measured. Failures are read from the returned result or, for Instantiate, from the global
 * log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/ProcessTag.h"
#include "Recorder.h"
#include "engine/core/Layers.h"
#include "engine/core/TypeRegistry.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Target for the loader's field parsing: plain numbers, a vector, a colour, a list, and references
// to an object, a transform and a component. The defaults differ from the values in the JSON, so a
// field that was skipped shows up.
class Linker : public Component {
    ENGINE_COMPONENT(Linker, Component)
public:
    int count = 0;
    float speed = 0;
    Vec3 offset{0};
    Color tint;
    std::vector<int> list;
    Ref<SceneObject> target;
    Ref<Transform> point;
    Ref<test::Recorder> recorder;
};
/// Remembers where its object stood when it was first enabled.
class PlaceProbe : public Component {
    ENGINE_COMPONENT(PlaceProbe, Component)
public:
    // Starts at -1 on each axis, a place no test puts the object, so a hook that never ran cannot
    // pass for a correct position.
    Vec3 atEnable{-1};
    void OnEnable() override { atEnable = transform().position(); }
};
// The body is empty because no field is read from JSON; registering is still needed for the type
// name to be found.
ENGINE_REGISTER_COMPONENT(PlaceProbe) {}

ENGINE_REGISTER_COMPONENT(Linker) {
    // The string is the key looked up in the JSON. A key with no binding here, such as "cuont", is
    // reported as an unknown field.
    b.Field("count", &Linker::count);
    b.Field("speed", &Linker::speed);
    b.Field("offset", &Linker::offset);
    b.Field("tint", &Linker::tint);
    b.Field("list", &Linker::list);
    b.Field("target", &Linker::target);
    b.Field("point", &Linker::point);
    b.Field("recorder", &Linker::recorder);
}

// Owns a temporary resource tree and redirects Resources to it. The folder name is the same for
// each instance in a process, so keep one alive at a time: the first to be destroyed deletes the
// folder and resets the root.
class AssetsDir {
public:
    AssetsDir() {
        root_ = std::filesystem::temp_directory_path() / ("th_assets_" + test_support::ProcessTag());
        // Both folders must exist before Write is called, since opening an ofstream does not
        // create missing directories.
        std::filesystem::create_directories(root_ / "resources/Items");
        std::filesystem::create_directories(root_ / "scenes");
        Resources::SetRoot(root_.string());
    }
    ~AssetsDir() {
        std::filesystem::remove_all(root_);
        Resources::SetRoot(Resources::DefaultRoot());
    }
    void Write(const std::string& rel, const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the loader can read the text at once. Writing the same path again replaces the file.
        std::ofstream(root_ / rel) << text;
    }
    std::string Path(const std::string& rel) const { return (root_ / rel).string(); }

private:
    std::filesystem::path root_;
};

/// Destroys an object and then instantiates a broken template, both from its frame hook.
class Spoiler : public Component {
    ENGINE_COMPONENT(Spoiler, Component)
public:
    // Not owned. While it is null the frame hook does nothing, so the test chooses the frame in
    // which the destroy happens.
    SceneObject* victim = nullptr;
    bool loaded = false;
    void OnFrame() override {
        if (!victim) return;
        // The destroy comes first so that it is still pending when the broken template fails.
        // Cleaning up after that failure must not finish the pending destroy early.
        MainLoop::Current().Destroy(victim);
        // Cleared so that later frames neither destroy the object again nor keep a pointer to it.
        victim = nullptr;
        loaded = SceneLoader::InstantiateJson(Json::parse(R"({"components": [{"type": "NoSuchThing"}]})"),
                                              "bad.json", nullptr)
                     .ok();
    }
};
ENGINE_REGISTER_COMPONENT(Spoiler) {}

// Searches the full text of each error, so the expected part may stop short of the end of the
// message and the order of errors does not matter. An empty list gives false.
bool Contains(const Result<void>& r, const std::string& part) {
    for (const LoadError& e : r.errors())
        if (e.Text().find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(Loader, SceneObjectsFieldsAndReferences) {
    test::TestWorld w;
    test::HookLog().clear();
    // Object a refers to b and c, which come later in the text, so references can only be resolved
    // once the whole scene has been built. "@b/c" is a path through the children, and "#Recorder"
    // picks a component on that object.
    Result<void> r = w.LoadJson(R"({"objects": [
      {"name": "a", "tag": "Player", "layer": "Player", "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2},
       "components": [{"type": "Linker", "count": 3, "speed": 1.5, "offset": [0, 1, 0], "tint": "#ff000080",
                       "list": [1, 2], "target": "@b", "point": "@b/c", "recorder": "@b/c#Recorder"},
                      {"type": "Recorder", "label": "a"}]},
      {"name": "b", "children": [{"name": "c", "components": [{"type": "Recorder", "label": "c"}]}]}
    ]})");
    ASSERT_TRUE(r.ok()) << r.Message();
    SceneObject* a = w.loop().Find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tag(), "Player");
    EXPECT_EQ(a->layer(), Layers::NameToLayer("Player"));
    // A turn of 90 degrees about Y takes forward from +z to +x.
    EXPECT_NEAR(a->transform().forward().x, 1.0f, 1e-5f);
    // A single number for scale applies to all three axes.
    EXPECT_EQ(a->transform().localScale(), Vec3(2));
    Linker* l = a->GetComponent<Linker>();
    EXPECT_EQ(l->count, 3);
    EXPECT_FLOAT_EQ(l->speed, 1.5f);
    EXPECT_EQ(l->list, (std::vector<int>{1, 2}));
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, giving 128/255.
    EXPECT_NEAR(l->tint.a, 128 / 255.0f, 1e-6f);
    EXPECT_EQ(l->target.Get(), w.loop().Find("b"));
    // The same path syntax yields a Transform here because the field's type asks for one; no "#"
    // part is needed.
    EXPECT_EQ(l->point.Get(), &w.loop().Find("c")->transform());
    EXPECT_EQ(l->recorder.Get(), w.loop().Find("c")->GetComponent<test::Recorder>());
    // File order, each component created then enabled before the next.
    EXPECT_EQ(test::HookLog(), (std::vector<std::string>{"a:create", "a:enable", "c:create", "c:enable"}));
}

TEST(Loader, ErrorsNameFileObjectPathAndField) {
    test::TestWorld w;
    // Each row pairs one broken scene with text its report must contain. "@x" names an object that
    // exists but has no Recorder, which still counts as a broken reference. The range rows lie
    // just outside what the types hold: int ends at 2147483647 and -2147483648, float at about
    // 3.4e38.
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"({"objects":[{"name":"x","children":[{"name":"y","components":[{"type":"NoSuchThing"}]}]}]})",
         "scene.json: x/y: unknown component type \"NoSuchThing\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","cuont":1}]}]})",
         "scene.json: x: Linker: unknown field \"cuont\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","count":"three"}]}]})",
         "scene.json: x: Linker.count: expected an integer"},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","target":"@nowhere/else"}]}]})",
         "scene.json: x: Linker.target: broken reference \"@nowhere/else\""},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","recorder":"@x"}]}]})",
         "scene.json: x: Linker.recorder: broken reference \"@x\""},
        {R"({"objects":[{"name":"x","layer":"NoLayer"}]})", "scene.json: x: layer: expected a layer"},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","count":5000000000}]}]})",
         "scene.json: x: Linker.count: expected an integer in the int range, got 5000000000"},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","list":[1,-3000000000]}]}]})",
         "scene.json: x: Linker.list: [1]: expected an integer in the int range"},
        {R"({"objects":[{"name":"x","components":[{"type":"Linker","speed":1e39}]}]})",
         "scene.json: x: Linker.speed: expected a number in the float range"},
    };
    for (const Case& c : cases) {
        Result<void> r = w.LoadJson(c.json, "scene.json");
        EXPECT_FALSE(r.ok()) << c.json;
        EXPECT_TRUE(Contains(r, c.expected)) << r.Message() << "\nwanted: " << c.expected;
    }
    // Destroys can wait for the end of a frame, so one is run before looking for leftovers.
    w.Frame();
    EXPECT_EQ(w.loop().Find("x"), nullptr);  // a failed load leaves nothing behind
}

TEST(Loader, ErrorsKeepFileObjectPathAndFieldApart) {
    test::TestWorld w;
    // Two mistakes in one component: the loader must go on after the bad list element and report
    // the broken reference too.
    const Result<void> r = w.LoadJson(R"({"objects":[{"name":"x","children":[{"name":"y",
        "components":[{"type":"Linker","list":[1,"two"],"target":"@gone"}]}]}]})",
                                      "scene.json");
    // Has to be an ASSERT, because the lines below index both errors.
    ASSERT_EQ(r.errors().size(), 2u) << r.Message();
    const LoadError& list = r.errors()[0];
    EXPECT_EQ(list.file, "scene.json");
    EXPECT_EQ(list.objectPath, "x/y");
    // The index in brackets counts from zero, so "two" in [1,"two"] is [1].
    EXPECT_EQ(list.field, "Linker.list: [1]");
    EXPECT_EQ(list.message, "expected an integer, got \"two\"");
    const LoadError& ref = r.errors()[1];
    EXPECT_EQ(ref.objectPath, "x/y");
    EXPECT_EQ(ref.field, "Linker.target");
    // Text() joins file, object path, field and message with ": ", which is the form the other
    // tests search for.
    EXPECT_EQ(ref.Text(), "scene.json: x/y: Linker.target: broken reference \"@gone\": no such object");

    AssetsDir assets;
    assets.Write("scenes/Broken.json", "{\n  \"objects\": [,]\n}\n");
    const Result<void> parsed = SceneLoader::LoadScene(w.loop(), "Broken");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().file, assets.Path("scenes/Broken.json"));
    EXPECT_EQ(parsed.error().line, 2);
    // Lines and columns count from 1. In the second line, two spaces, the quoted key, the colon
    // and a space fill columns 1 to 13, the bracket is 14 and the stray comma is 15.
    EXPECT_EQ(parsed.error().column, 15);
}

TEST(Loader, MalformedJsonNamesFileLineAndColumn) {
    AssetsDir assets;
    assets.Write("scenes/Broken.json", "{\n  \"objects\": [\n    {\"name\": \"a\",, }\n  ]\n}\n");
    test::TestWorld w;
    Result<void> r = SceneLoader::LoadScene(w.loop(), "Broken");
    ASSERT_FALSE(r.ok());
    // The second comma after "a" is the 18th character of the third line.
    EXPECT_TRUE(Contains(r, assets.Path("scenes/Broken.json") + ":3:18: malformed JSON")) << r.Message();
    // The parser's reason survives, also when it quotes what it last read after a colon of its own.
    assets.Write("scenes/Literal.json", "{\"objects\": [nope]}");
    Result<void> literal = SceneLoader::LoadScene(w.loop(), "Literal");
    // The parser takes the n of nope as the start of null and stops at the o, which is column 15.
    EXPECT_TRUE(Contains(literal, ":1:15: malformed JSON: syntax error while parsing value - invalid literal; last read"))
        << literal.Message();
    Result<void> missing = SceneLoader::LoadScene(w.loop(), "Nope");
    EXPECT_TRUE(Contains(missing, "Nope.json: scene not found")) << missing.Message();
}

TEST(Loader, LoadingASceneThatFailsIsReportedAsAFailure) {
    AssetsDir assets;
    assets.Write("scenes/Good.json", R"({"objects": [{"name": "a"}]})");
    assets.Write("scenes/Bad.json", R"({"objects": [{"name": "b", "components": [{"type": "NoSuchThing"}]}]})");
    test::TestWorld w;
    EXPECT_TRUE(w.loop().LoadSceneNow("Good"));
    // Taken after the good load, so the check below shows that neither failure raised the count.
    const int loads = w.loop().sceneLoadCount();
    // Bad.json is valid JSON and fails only on its component type, while Missing has no file at
    // all; both must return false.
    EXPECT_FALSE(w.loop().LoadSceneNow("Bad"));
    EXPECT_FALSE(w.loop().LoadSceneNow("Missing"));
    EXPECT_EQ(w.loop().sceneLoadCount(), loads);
    EXPECT_EQ(w.loop().Find("b"), nullptr);
}

TEST(Loader, TemplatesNestWithOverridesAndCaseInsensitivePaths) {
    AssetsDir assets;
    assets.Write("resources/Items/Wood.json", R"({"name": "Wood", "tag": "Wood",
        "components": [{"type": "Linker", "count": 1, "point": "@tip"}],
        "children": [{"name": "tip", "transform": {"position": [0, 1, 0]}}]})");
    // The child names its template in lower case and repeats the Linker entry. That entry changes
    // the component the template already has instead of adding a second one: count goes from 1 to
    // 7, while tag and point are kept.
    assets.Write("resources/Items/Pile.json", R"({"name": "Pile",
        "children": [{"template": "items/wood", "name": "w1", "transform": {"position": [5, 0, 0]},
                      "components": [{"type": "Linker", "count": 7}]}]})");
    test::TestWorld w;
    SceneObject* pile = Instantiate("Items/Pile");
    ASSERT_NE(pile, nullptr);
    Transform* w1 = pile->transform().Find("w1");
    ASSERT_NE(w1, nullptr);
    Linker* l = w1->gameObject().GetComponent<Linker>();
    EXPECT_EQ(l->count, 7);
    EXPECT_EQ(w1->gameObject().tag(), "Wood");
    EXPECT_EQ(l->point.Get(), w1->Find("tip"));  // the nested template's own reference
    // The tip is at (0,1,0) below w1, which stands at (5,0,0), so its world x is 5.
    EXPECT_NEAR(l->point->position().x, 5.0f, 1e-5f);

    SceneObject* placed = Instantiate("Items/Wood", Vec3(1, 2, 3), QuatFromEuler({0, 90, 0}), &pile->transform());
    ASSERT_NE(placed, nullptr);
    EXPECT_NEAR(placed->transform().position().z, 3.0f, 1e-5f);
    // A missing template gives a null pointer, so callers have to check the result.
    EXPECT_EQ(Instantiate("Items/Missing"), nullptr);

    // Mistakes inside a nested template are reported against the nested file.
    assets.Write("resources/Items/BadLink.json", R"({"name": "BadLink",
        "components": [{"type": "Linker", "point": "@nowhere"}]})");
    assets.Write("resources/Items/Holder.json", R"({"name": "Holder", "children": [{"template": "Items/BadLink"}]})");
    EXPECT_EQ(Instantiate("Items/Holder"), nullptr);
    // Instantiate returns only a pointer, so the reason is read from the log, straight after the
    // call and before anything else can report a problem.
    EXPECT_NE(Log::LastProblem().find(assets.Path("resources/Items/BadLink.json") +
                                      ": BadLink: Linker.point: broken reference \"@nowhere\""),
              std::string::npos)
        << Log::LastProblem();
}

TEST(Loader, AFailedInstantiateInsideAHookLeavesTheFrameAsItWas) {
    test::TestWorld w;
    // Created before the others, and its hook is expected to run before theirs: the log below has
    // no frame entry for v.
    Spoiler* spoiler = w.Create("spoiler")->AddComponent<Spoiler>();
    SceneObject* victim = w.Create("victim");
    victim->AddComponent<test::Recorder>()->label = "v";
    w.Create("other")->AddComponent<test::Recorder>()->label = "o";
    // Runs with no victim set, so the first frame's hooks are over before the log is cleared.
    w.Frame();
    spoiler->victim = victim;
    test::HookLog().clear();
    w.loop().Frame(0.001f);  // no physics step
    // The flag starts out false, so it is the "v:disable" entry in the log that shows the hook
    // really ran.
    EXPECT_FALSE(spoiler->loaded);
    // The other hooks run once each, and the victim's destroy still waits for the frame's end.
    EXPECT_EQ(test::HookLog(), (std::vector<std::string>{"v:disable", "o:frame", "o:after", "v:destroy"}));
}

TEST(Loader, PlacedInstantiateOfATemplateWithABadTransformReportsIt) {
    AssetsDir assets;
    assets.Write("resources/Items/Bent.json", R"({"name": "Bent", "transform": [1, 2, 3]})");
    test::TestWorld w;
    // The error count is global and may already be above zero, so only its growth is checked.
    const int errors = Log::ErrorCount();
    // A position given by the caller replaces the template's own, but the malformed transform must
    // still fail the copy. Quat takes w first, so this one is no rotation.
    EXPECT_EQ(Instantiate("Items/Bent", Vec3(1, 0, 0), Quat(1, 0, 0, 0)), nullptr);
    EXPECT_GT(Log::ErrorCount(), errors);
    EXPECT_NE(Log::LastProblem().find("Bent.json: Bent: transform"), std::string::npos) << Log::LastProblem();
}

TEST(Loader, PlacedCopiesStandInPlaceBeforeTheirFirstHook) {
    AssetsDir assets;
    assets.Write("resources/Items/Probe.json", R"({"name": "Probe", "transform": {"position": [9, 9, 9]},
        "components": [{"type": "PlaceProbe"}]})");
    // The root of this file is itself a template, so the placement has to reach through the
    // nesting before the hook runs.
    assets.Write("resources/Items/Wrapped.json", R"({"template": "Items/Probe", "name": "Wrapped"})");
    test::TestWorld w;
    SceneObject* holder = w.loop().CreateObject("holder");
    holder->transform().SetPosition(Vec3(10, 0, 0));
    for (const char* path : {"Items/Probe", "Items/Wrapped"}) {
        // Position and rotation are in world space even though a parent is passed. With the holder
        // at x = 10, world x 1 becomes local x 1 - 10 = -9.
        SceneObject* o = Instantiate(path, Vec3(1, 2, 3), Quat(1, 0, 0, 0), &holder->transform());
        ASSERT_NE(o, nullptr) << path;
        // Seeing (9,9,9) here would mean that the hook ran before the copy was placed.
        const Vec3 seen = o->GetComponent<PlaceProbe>()->atEnable;
        EXPECT_NEAR(seen.x, 1.0f, 1e-5f) << path;
        EXPECT_NEAR(seen.z, 3.0f, 1e-5f) << path;
        EXPECT_NEAR(o->transform().localPosition().x, -9.0f, 1e-5f) << path;
    }
}

TEST(Loader, APreloadedTemplateIsCopiedWithoutReadingItsFilesAndThePreloadRunsNoHook) {
    AssetsDir assets;
    assets.Write("resources/Items/Bolt.json", R"({"name": "Bolt", "components": [{"type": "Recorder", "label": "bolt"}]})");
    assets.Write("resources/Items/Crate.json", R"({"name": "Crate",
        "components": [{"type": "Recorder", "label": "crate"}],
        "children": [{"template": "Items/Bolt", "name": "b"}]})");
    test::TestWorld w;
    const size_t objectsBefore = MainLoop::Current().objects().size();
    test::HookLog().clear();
    SceneLoader::Preload("Items/Crate");
    SceneLoader::Preload("Items/Missing");  // reported by its first copy, not here
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(test::HookLog().empty()) << test::HookLog().front();
    EXPECT_EQ(MainLoop::Current().objects().size(), objectsBefore);

    // The nested template too comes from the cache now.
    std::filesystem::remove(assets.Path("resources/Items/Bolt.json"));
    // With both files gone, the copy below can only succeed from what Preload kept.
    std::filesystem::remove(assets.Path("resources/Items/Crate.json"));
    SceneObject* crate = Instantiate("Items/Crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_NE(crate->transform().Find("b"), nullptr);
    EXPECT_NE(crate->transform().Find("b")->gameObject().GetComponent<test::Recorder>(), nullptr);
    // The outer object is created and enabled before its nested child, just as when loading from
    // files.
    EXPECT_EQ(test::HookLog(), (std::vector<std::string>{"crate:create", "crate:enable", "bolt:create", "bolt:enable"}));
}
