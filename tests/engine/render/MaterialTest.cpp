/*
 * Checks reading materials from JSON and files, changing their properties, and how renderers share
 * or copy them. The first tests use Material directly; the rest run on MaterialFiles, which points
 * Resources at a temporary folder. There a scene loaded from JSON gives its MeshRenderers
 * materials by path, and the tests follow which Material object each renderer holds and draws. The
 * resource root and the material and resource caches are shared by the process, so the fixture
 * clears the caches on both sides of each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

TEST(Material, ReadsPropertiesAndFlagsFromJson) {
    const Result<std::shared_ptr<Material>> read = Material::FromJson(
        Json::parse(R"({"_Color": "#ff8000", "_ColorDim": [0.1, 0.2, 0.3, 0.5], "_FlatRimSize": 0.25,
                        "transparent": true, "doubleSided": true})"),
        "Materials/Test.json");
    ASSERT_TRUE(read) << read.Message();
    const std::shared_ptr<Material>& m = *read;
    // Hex 80 is 128, so green is 128/255, and six digits without an alpha give alpha 1.
    EXPECT_EQ(m->GetColor("_Color"), Color(1, 128.0f / 255.0f, 0, 1));
    EXPECT_EQ(m->GetColor("_ColorDim"), Color(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_FLOAT_EQ(m->GetFloat("_FlatRimSize"), 0.25f);
    EXPECT_TRUE(m->transparent);
    EXPECT_TRUE(m->doubleSided);
    // A flag left out of the JSON stays off.
    EXPECT_FALSE(m->unlit);
    EXPECT_TRUE(m->HasProperty("_ColorDim"));
    EXPECT_FALSE(m->HasProperty("_ColorGradient"));
    // Reading an absent property is no error: a colour comes back clear and a float as 0, so
    // HasProperty is the way to tell absent from zero.
    EXPECT_EQ(m->GetColor("_ColorGradient"), Color::Clear());
    EXPECT_EQ(m->GetFloat("_Missing"), 0.0f);
}

TEST(Material, JsonErrorsNameTheFileAndField) {
    struct Case {
        const char* json;
        const char* mentions;
    };
    // Each text parses as JSON, so the failure has to come from Material::FromJson: a bad hex
    // colour, too few components, a number for a flag, an unknown name and a root that is no
    // object.
    const Case cases[] = {
        {R"({"_Color": "#12"})", "\"_Color\""},
        {R"({"_Color": [1, 2]})", "\"_Color\""},
        {R"({"transparent": 1})", "\"transparent\""},
        {R"({"color": [1, 1, 1]})", "unknown field \"color\""},
        {R"([1, 2])", "object"},
    };
    for (const Case& c : cases) {
        const Result<std::shared_ptr<Material>> read = Material::FromJson(Json::parse(c.json), "Materials/Bad.json");
        EXPECT_FALSE(read) << c.json;
        const std::string error = read.Message();
        EXPECT_NE(error.find("Materials/Bad.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

TEST(Material, SettingAPropertyAddsOrReplacesIt) {
    Material m;
    m.SetFloat("_FlatRimSize", 1);
    // The version is the sign that a material changed, so replacing the value of an existing
    // property has to raise it as well as adding one.
    uint64_t v = m.version();
    m.SetFloat("_FlatRimSize", 0.5f);
    EXPECT_GT(m.version(), v);
    EXPECT_FLOAT_EQ(m.GetFloat("_FlatRimSize"), 0.5f);
    m.SetColor("_FlatRimSize", Color::Red());  // a name holds one kind at a time
    EXPECT_EQ(m.GetColor("_FlatRimSize"), Color::Red());
    // Once the name holds a colour, the old 0.5 is gone and the float reads as if it had never
    // been set.
    EXPECT_EQ(m.GetFloat("_FlatRimSize"), 0.0f);
}

class MaterialFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        root_ = std::filesystem::temp_directory_path() / ("th_render_assets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "resources" / "Materials");
        std::ofstream(root_ / "resources" / "Materials" / "Rock.json")
            << R"({"_Color": "#808080", "_ColorDim": "#404040", "_ColorGradient": "#202020"})";
        // The text stops after the colon, so this file exists but can't be parsed, unlike a file
        // that is missing.
        std::ofstream(root_ / "resources" / "Materials" / "Broken.json") << R"({"_Color": )";
        previous_ = Resources::Root();
        Resources::SetRoot(root_.string());
        // Clearing after the root has changed makes the tests read the new folder instead of
        // results cached under the previous one.
        Resources::ClearCache();
        Material::ClearCache();
    }
    void TearDown() override {
        // The old root goes back before the caches are cleared, so later tests start from empty
        // caches and their own files.
        Resources::SetRoot(previous_);
        Resources::ClearCache();
        Material::ClearCache();
        std::filesystem::remove_all(root_);
    }
    std::filesystem::path root_;
    std::string previous_;
};

TEST_F(MaterialFiles, LoadsOnceByPathAndReportsMissingOrBrokenFiles) {
    const Result<std::shared_ptr<Material>> loaded = Material::Load("Materials/Rock");
    ASSERT_TRUE(loaded) << loaded.Message();
    const std::shared_ptr<Material>& rock = *loaded;
    // Compares pointers, not contents: the second load has to return the same Material object.
    EXPECT_EQ(*Material::Load("Materials/Rock"), rock);
    // Hex 20 is 32, so each channel of the third colour is 32/255.
    EXPECT_EQ(rock->GetColor("_ColorGradient"), Color(32 / 255.0f, 32 / 255.0f, 32 / 255.0f, 1));

    const Result<std::shared_ptr<Material>> nope = Material::Load("Materials/Nope");
    EXPECT_FALSE(nope);
    EXPECT_NE(nope.Message().find("Materials/Nope"), std::string::npos) << nope.Message();
    const Result<std::shared_ptr<Material>> broken = Material::Load("Materials/Broken");
    EXPECT_FALSE(broken);
    EXPECT_NE(broken.Message().find("Broken"), std::string::npos) << broken.Message();
}

TEST_F(MaterialFiles, EachRendererGetsItsOwnInstanceOnRequest) {
    test::TestWorld world;
    Result<void> r = world.LoadJson(R"({"objects": [
        {"name": "a", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Materials/Rock"}]},
        {"name": "b", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Materials/Rock"}]},
        {"name": "c", "components": [{"type": "MeshRenderer", "mesh": "sphere", "material": {"_Color": "#00ff00"}}]}
    ]})");
    ASSERT_TRUE(r.ok()) << r.Message();
    auto* a = world.loop().Find("a")->GetComponent<MeshRenderer>();
    auto* b = world.loop().Find("b")->GetComponent<MeshRenderer>();
    auto* c = world.loop().Find("c")->GetComponent<MeshRenderer>();
    const std::shared_ptr<Material> shared = *Material::Load("Materials/Rock");
    // The renderer holds the very object that Load returns, so a change to it would show on each
    // renderer that shares it.
    ASSERT_EQ(a->sharedMaterial(), shared);
    // Renderer c gives its material inline as a JSON object instead of a path.
    EXPECT_EQ(c->sharedMaterial()->GetColor("_Color"), Color(0, 1, 0, 1));

    // A stone flash: the first renderer's colours go white, the other renderer and the file stay.
    a->material().SetColor("_Color", Color::White());
    EXPECT_EQ(a->material().GetColor("_Color"), Color::White());
    EXPECT_EQ(a->material().GetColor("_ColorDim"), shared->GetColor("_ColorDim")) << "the copy keeps the rest";
    EXPECT_EQ(b->material().GetColor("_Color"), shared->GetColor("_Color"));
    EXPECT_EQ(shared->GetColor("_Color"), Color(128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1));
    EXPECT_EQ(&a->material(), a->drawMaterial()) << "the instance is what gets drawn";

    // Swapping in another material (a crown turning translucent) and back.
    auto glass = std::make_shared<Material>("glass");
    glass->transparent = true;
    // Setting a material replaces the instance made above, so the white colour is lost and the
    // last lines draw the unchanged shared material again.
    a->SetMaterial(glass);
    EXPECT_EQ(a->drawMaterial(), glass.get());
    a->SetSharedMaterial(shared);
    EXPECT_EQ(a->drawMaterial(), shared.get());

    // The render system lists the three renderers of the scene; deactivating b takes it off the
    // list without destroying it.
    EXPECT_EQ(world.loop().GetSystem<RenderSystem>().renderers().size(), 3u);
    world.loop().Find("b")->SetActive(false);
    EXPECT_EQ(world.loop().GetSystem<RenderSystem>().renderers().size(), 2u) << "inactive renderers are not drawn";
}

TEST_F(MaterialFiles, AMissingMaterialIsSaidOnceAndDrawnInMagenta) {
    test::TestWorld world;
    // Forgets problems already reported, so that an earlier report of the same path can't silence
    // the one counted here.
    AssetErrors::Reset();
    const int errors = Log::ErrorCount();
    Result<void> r = world.LoadJson(R"({"objects": [
        {"name": "a", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Materials/Nope"}]},
        {"name": "b", "components": [{"type": "MeshRenderer", "mesh": "box", "material": "Materials/Nope"}]}
    ]})");
    ASSERT_TRUE(r.ok()) << r.Message();
    // Two objects name the same missing file, yet the count rises by one: the report is made per
    // path, not per renderer. The scene itself still loads.
    EXPECT_EQ(Log::ErrorCount(), errors + 1);
    EXPECT_NE(Log::LastProblem().find("Materials/Nope"), std::string::npos) << Log::LastProblem();
    for (const char* name : {"a", "b"}) {
        const Material* m = world.loop().Find(name)->GetComponent<MeshRenderer>()->drawMaterial();
        // Both renderers draw the one shared fallback object. It is unlit, so its magenta shows
        // whatever the lighting.
        EXPECT_EQ(m, Material::Missing().get());
    }
    EXPECT_TRUE(Material::Missing()->unlit);
    EXPECT_EQ(Material::Missing()->GetColor("_Color"), Color(1, 0, 1, 1));
}

}  // namespace
