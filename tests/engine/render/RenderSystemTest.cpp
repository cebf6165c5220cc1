/*
 * Checks the renderer by drawing small scenes without a window and comparing chosen pixels and
 * draw statistics with worked-out values. The fixture owns a headless platform and a test world. A
 * test places objects, asks for a frame, steps the world once so the render system draws it, then
 * reads the pixels back. The request has to come before the step, because the headless platform
 * draws nothing unasked. Two wrapper platforms forward to the headless one and change its answers,
 * to test a scene drawn at half size.
 */
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/core/SceneObject.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiDrawList.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

// Screen, platform and readback share this size. Several tests use fixed pixel positions such as
// (80, 80) or column 31, so a smaller frame would move them off the screen or away from what they
// probe.
constexpr int kSize = 96;

// Holds ints rather than bytes so that differences between channels can go below zero when
// compared. Alpha is left out.
struct Rgb {
    int r, g, b;
};

/// A headless world drawing into a small frame, with a camera at the origin looking along +z.
class Drawing : public ::testing::Test {
protected:
    // The screen size is static state that outlives a test, so it is set here and put back in
    // TearDown. The world must exist before render() can be called, since the render system is
    // looked up in its loop.
    void SetUp() override {
        Screen::width = Screen::height = kSize;
        platform_ = std::make_unique<HeadlessPlatform>(kSize, kSize);
        world_ = std::make_unique<test::TestWorld>();
        render().SetPlatform(platform_.get());
        SceneObject* cam = world_->Create("camera");
        cam->SetTag("MainCamera");
        camera_ = cam->AddComponent<Camera>();
        camera_->clearColor = Color(0, 0, 1, 1);
        camera_->fieldOfView = 60;
    }
    // The render system holds a raw pointer to the platform, so it lets go first. The world is
    // then destroyed before the platform it was drawing to.
    void TearDown() override {
        render().SetPlatform(nullptr);
        world_.reset();
        platform_.reset();
        Screen::width = 750;
        Screen::height = 1334;
    }
    RenderSystem& render() { return world_->loop().GetSystem<RenderSystem>(); }

    // The shape string serves as object name, mesh key and material name. Every call makes its own
    // material, so a test can change one object's colours or flags without touching another's. The
    // returned renderer is the handle for such changes.
    MeshRenderer* Object(const char* shape, Vec3 position, Color color, bool unlit = true, float scale = 1) {
        SceneObject* o = world_->Create(shape);
        o->transform().SetPosition(position);
        o->transform().SetLocalScale(Vec3(scale));
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = shape;
        auto m = std::make_shared<Material>(shape);
        m->SetColor("_Color", color);
        m->unlit = unlit;
        r->SetSharedMaterial(m);
        return r;
    }

    /// Draws one frame and reads it back.
    FramePixels DrawFrame() {
        // The request is good for a single frame, so it is made again for every picture.
        render().RequestFrame();
        world_->Frame();
        FramePixels img;
        EXPECT_TRUE(render().ReadPixels(img));
        return img;
    }
    static Rgb At(const FramePixels& img, int x, int yFromBottom) {
        // Rows are stored top first with four bytes per pixel, while callers count y from the
        // bottom, as WorldToScreenPoint does. In a 96 by 96 frame, (2, 2) is row 93, so its bytes
        // start at (93 * 96 + 2) * 4 = 35720.
        const uint8_t* p = &img.pixels[(static_cast<size_t>(img.height - 1 - yFromBottom) * img.width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<HeadlessPlatform> platform_;
    std::unique_ptr<test::TestWorld> world_;
    Camera* camera_ = nullptr;
};

// Uses EXPECT rather than ASSERT, so one wrong channel still lets the others be reported, with the
// label naming the spot.
void ExpectNear(Rgb got, Rgb want, int tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
}

TEST_F(Drawing, HeadlessFramesTouchGlOnlyWhenAsked) {
    Object("box", {0, 0, 5}, Color::Red());
    world_->Frames(5);
    EXPECT_FALSE(platform_->hasGraphics()) << "no frame asked for: no GL context at all";
    EXPECT_EQ(render().stats().drawnFrames, 0);
    FramePixels img;
    // With no frame drawn there is nothing to read, and the call reports that by returning false
    // rather than by creating a context.
    EXPECT_FALSE(render().ReadPixels(img));

    FramePixels frame = DrawFrame();
    ASSERT_TRUE(platform_->hasGraphics()) << platform_->error();
    EXPECT_EQ(render().stats().drawnFrames, 1);
    // These three steps carry no request, so the count has to stay at one.
    world_->Frames(3);
    EXPECT_EQ(render().stats().drawnFrames, 1) << "the request covers one frame";
}

TEST_F(Drawing, ObjectsLandWhereTheCameraProjectsThem) {
    Object("box", {0, 0, 5}, Color::Red());
    MeshRenderer* green = Object("sphere", {1.5f, 1.0f, 6}, Color::Green());
    FramePixels img = DrawFrame();
    ASSERT_EQ(img.width, kSize);
    ASSERT_EQ(img.height, kSize);
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 0, 0}, 2, "the box in the middle");
    ExpectNear(At(img, 2, 2), {0, 0, 255}, 2, "clear colour in the corner");
    // The expected spot comes from the camera's own projection, so the test checks that the drawn
    // picture and WorldToScreenPoint agree.
    Vec3 s = camera_->WorldToScreenPoint({1.5f, 1.0f, 6});
    ExpectNear(At(img, static_cast<int>(s.x), static_cast<int>(s.y)), {0, 255, 0}, 2, "the sphere up and right");
    EXPECT_EQ(render().stats().sceneDrawCalls, 2);

    // With the sphere gone, the same pixel has to fall back to the blue clear colour.
    green->SetEnabled(false);
    img = DrawFrame();
    ExpectNear(At(img, static_cast<int>(s.x), static_cast<int>(s.y)), {0, 0, 255}, 2, "a disabled renderer");
}

TEST_F(Drawing, LitFacesShadeTwoToneAndTheRimFloodsAtFullSize) {
    SceneObject* sun = world_->Create("sun");
    sun->transform().SetEulerAngles({0, 0, 0});  // shining along +z: the faces toward the camera get the light
    sun->AddComponent<Light>();
    MeshRenderer* box = Object("box", {0, 0, 4}, Color(1, 0.5f, 0, 1), false);
    // The dim colour is far from _Color, so the two tones cannot be mistaken for each other: 0.2 *
    // 255 = 51 and 0.1 * 255 = 25.5, which is the {51, 26, 0} expected below.
    box->material().SetColor("_ColorDim", Color(0.2f, 0.1f, 0, 1));
    FramePixels lit = DrawFrame();
    Rgb front = At(lit, kSize / 2, kSize / 2);
    EXPECT_GT(front.r, 200) << "the face toward the light takes _Color";

    sun->transform().SetEulerAngles({0, 180, 0});  // now from behind the box
    FramePixels dim = DrawFrame();
    ExpectNear(At(dim, kSize / 2, kSize / 2), {51, 26, 0}, 3, "the face away from the light takes _ColorDim");

    // The sun is still behind the box, so the white has to cover a face that would otherwise show
    // _ColorDim.
    box->material().SetFloat("_FlatRimSize", 1.0f);
    box->material().SetColor("_RimColor", Color(1, 1, 1, 1));
    FramePixels flash = DrawFrame();
    ExpectNear(At(flash, kSize / 2, kSize / 2), {255, 255, 255}, 2, "a full-size rim is a white flash");
}

// Faceted meshes are shaded at their corners, with only a partial rim found per pixel.
TEST_F(Drawing, FacetedMeshesKeepTheirLookWhetherOrNotTheirRimIsFoundPerPixel) {
    SceneObject* sun = world_->Create("sun");
    sun->transform().SetEulerAngles({0, 0, 0});  // along +z, onto the faces toward the camera
    sun->AddComponent<Light>();
    MeshRenderer* ball = Object("sphere", {-0.9f, 0, 5}, Color(1, 0.5f, 0.2f, 1), false, 1.6f);
    ball->material().SetColor("_ColorDim", Color(0.2f, 0.1f, 0.4f, 1));
    ball->material().SetColor("_ColorGradient", Color(0, 0.3f, 1, 1));
    ball->material().SetFloat("_GradientAmount", 0.8f);
    // Turned away: its back is seen, and lit.
    MeshRenderer* card = Object("quad", {0.9f, 0, 5}, Color(0.3f, 0.9f, 0.4f, 1), false, 1.5f);
    card->gameObject().transform().SetEulerAngles({0, 200, 0});
    // Back faces are culled by default, so the card would vanish at this angle without the flag.
    card->material().doubleSided = true;
    FramePixels plain = DrawFrame();
    const Vec3 onCard = camera_->WorldToScreenPoint({0.9f, 0, 5});
    // The plain colour would be 0.3, 0.9 and 0.4 times 255, or about 77, 230 and 102. The light's
    // default tint lowers green to 223 and blue to 92.
    ExpectNear(At(plain, static_cast<int>(onCard.x), static_cast<int>(onCard.y)), {77, 223, 92}, 3,
               "the lit back of a double-sided card takes _Color in the sun's colour");
    const Vec3 onBall = camera_->WorldToScreenPoint({-0.9f, 0, 5});
    // With a 60 degree view, one unit at distance 5 covers about 48 / (5 * tan 30) = 16.6 pixels.
    // Twelve pixels are then about 0.72 units, close to the ball's top and bottom edges, where the
    // gradient differs most.
    const Rgb top = At(plain, static_cast<int>(onBall.x), static_cast<int>(onBall.y) + 12);
    const Rgb bottom = At(plain, static_cast<int>(onBall.x), static_cast<int>(onBall.y) - 12);
    EXPECT_GT(bottom.b, top.b + 20) << "the gradient toward the ball's bottom";

    // A rim too thin to show anywhere, which is still found per pixel.
    for (MeshRenderer* r : {ball, card}) {
        // The rim is above zero, which selects the per-pixel path, yet too thin to colour a pixel.
        // Any difference from the plain frame then comes from the change of path.
        r->material().SetFloat("_FlatRimSize", 0.0002f);
        r->material().SetColor("_RimColor", Color(1, 0, 1, 1));
    }
    FramePixels rimmed = DrawFrame();
    ASSERT_EQ(plain.pixels.size(), rimmed.pixels.size());
    int worst = 0;
    // Takes the largest difference over all colour bytes of both frames and skips every fourth
    // byte, which is alpha. The size check above keeps the index valid in both.
    for (size_t i = 0; i < plain.pixels.size(); ++i)
        if (i % 4 != 3) worst = std::max(worst, std::abs(plain.pixels[i] - rimmed.pixels[i]));
    EXPECT_LE(worst, 2);

    // A wide rim lights the ball's outline, not its middle, nor the card seen nearly face-on.
    ball->material().SetFloat("_FlatRimSize", 0.5f);
    // The card gets the same wide rim as the ball, so its unchanged colour shows that the rim
    // depends on the viewing angle and not just on the size.
    card->material().SetFloat("_FlatRimSize", 0.5f);
    FramePixels wide = DrawFrame();
    ExpectNear(At(wide, static_cast<int>(onCard.x), static_cast<int>(onCard.y)), {77, 223, 92}, 3, "the card");
    ExpectNear(At(wide, static_cast<int>(onBall.x), static_cast<int>(onBall.y)),
               At(plain, static_cast<int>(onBall.x), static_cast<int>(onBall.y)), 2, "the ball's middle");
    // A point 0.74 units left of the centre lies just inside the silhouette. The tolerance is wide
    // because the rim colour is still mixing with the shading there.
    const Vec3 outline = camera_->WorldToScreenPoint({-0.9f - 0.74f, 0, 5});
    ExpectNear(At(wide, static_cast<int>(outline.x), static_cast<int>(outline.y)), {255, 0, 255}, 40,
               "the ball's outline");
}

TEST_F(Drawing, TransparentObjectsBlendOverTheSceneBackToFront) {
    Object("box", {0, 0, 8}, Color::Red(), true, 4);
    // The near quad is created before the far one, so drawing in creation order would fail. White
    // first and green second would give about {127, 191, 64} instead of {191, 191, 127}.
    MeshRenderer* nearGlass = Object("quad", {0, 0, 3}, Color(1, 1, 1, 0.5f), true, 0.4f);
    MeshRenderer* farGlass = Object("quad", {0, 0, 4}, Color(0, 1, 0, 0.5f), true, 0.8f);
    nearGlass->material().transparent = true;
    farGlass->material().transparent = true;
    // Large enough to cover the middle, but behind the opaque box. Its yellow would show in the
    // blend if transparent objects ignored the scene's depth.
    MeshRenderer* hidden = Object("quad", {0, 0, 12}, Color(1, 1, 0, 0.9f), true, 8);
    hidden->material().transparent = true;
    FramePixels img = DrawFrame();
    // Far green first over red, then near white over that: ((red + green) / 2 + white) / 2.
    ExpectNear(At(img, kSize / 2, kSize / 2), {191, 191, 127}, 3, "both layers, in depth order");
    // Picks a spot the near quad misses. With unit quads, its half width of 0.2 at depth 3 reaches
    // 0.2 * 4 / 3 = 0.27 at depth 4, while the far quad reaches 0.4, so 0.34 meets the far one
    // alone.
    Vec3 side = camera_->WorldToScreenPoint({0.34f, 0, 4});
    ExpectNear(At(img, static_cast<int>(side.x), static_cast<int>(side.y)), {127, 127, 0}, 3,
               "only the far layer beside the small near quad");
}

TEST_F(Drawing, BlobShadowsDarkenTheGroundUnderTheirObject) {
    camera_->gameObject().transform().SetPosition({0, 6, 0});
    camera_->gameObject().transform().SetEulerAngles({90, 0, 0});  // straight down
    Object("plane", {0, 0, 0}, Color::White(), true);
    // The ball has no renderer, so any darkening of the white plane comes from the shadow alone.
    SceneObject* ball = world_->Create("ball");
    ball->transform().SetPosition({0, 1, 0});
    BlobShadow* shadow = ball->AddComponent<BlobShadow>();
    shadow->radius = 1;
    // Half opacity over white should land near 127. The bounds of 60 and 180 leave room for the
    // shadow's falloff.
    shadow->opacity = 0.5f;
    FramePixels img = DrawFrame();
    Rgb under = At(img, kSize / 2, kSize / 2);
    EXPECT_LT(under.r, 180) << "dark under the object";
    EXPECT_GT(under.r, 60) << "but only partly";
    // 2.5 units is well outside the shadow's radius of 1, yet on screen: from a height of 6 the
    // view reaches about 6 * tan 30 = 3.46 units to each side.
    Vec3 away = camera_->WorldToScreenPoint({2.5f, 0, 0});
    ExpectNear(At(img, static_cast<int>(away.x), static_cast<int>(away.y)), {255, 255, 255}, 2, "untouched ground");

    ball->transform().SetPosition({0, 20, 0});
    img = DrawFrame();
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 255, 255}, 2, "an object high above casts none");
}

TEST_F(Drawing, ParticlesAreDrawnAsSprites) {
    // Created inactive and switched on after the fields are set, so the emitter starts with these
    // values and not its defaults.
    SceneObject* o = world_->Create("fx", nullptr, false);
    o->transform().SetPosition({0, 0, 5});
    auto* e = o->AddComponent<ParticleEmitter>();
    // Without speed, randomness or gravity the single particle stays at the emitter, which puts it
    // in the middle of the frame.
    e->speed = 0;
    e->speedRandomness = 0;
    e->gravity = 0;
    e->burstCount = 1;
    e->startColor = e->endColor = Color(1, 1, 0, 1);
    e->startSize = e->endSize = 1.0f;
    e->lifetime = 10;
    o->SetActive(true);
    FramePixels img = DrawFrame();
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 255, 0}, 3, "the sprite's middle");
    ExpectNear(At(img, 3, 3), {0, 0, 255}, 2, "nothing far from it");
}

TEST_F(Drawing, UiListsAreDrawnOverTheSceneOneCallPerCommand) {
    Object("box", {0, 0, 5}, Color::Red());
    UiImage checker;
    checker.width = 2;
    checker.height = 1;
    checker.pixels = {0, 255, 0, 255, 255, 255, 255, 255};  // green, white
    UiDrawList list;
    // Appends four corners, two triangles and one command. Indices count from the vertices already
    // in the list: the second quad has base 4 and its command starts at index 6. A u of 0.25 is
    // the centre of the left texel of a two-texel image, so filtering cannot mix in the right one.
    auto quad = [&](float x0, float y0, float x1, float y1, uint32_t rgba, const UiImage* tex) {
        uint32_t base = static_cast<uint32_t>(list.vertices.size());
        uint32_t first = static_cast<uint32_t>(list.indices.size());
        list.vertices.push_back({x0, y0, 0.25f, 0, rgba});
        list.vertices.push_back({x1, y0, 0.25f, 0, rgba});
        list.vertices.push_back({x1, y1, 0.25f, 1, rgba});
        list.vertices.push_back({x0, y1, 0.25f, 1, rgba});
        list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        list.commands.push_back({tex, first, 6});
    };
    quad(0, 0, 20, 20, PackRgba(1, 1, 1, 1), nullptr);                // plain white
    quad(40, 40, 56, 56, PackRgba(1, 1, 1, 0.5f), nullptr);           // half over the red box
    // The vertex colour multiplies the texel: green {0, 255, 0} times magenta {255, 0, 255} is
    // black, a result neither gives alone.
    quad(70, 70, 90, 90, PackRgba(1, 0, 1, 1), &checker);            // texture's green texel tinted
    list.commands.push_back({nullptr, 0, 0});                          // empty commands draw nothing

    render().RequestFrame();
    render().SubmitUi(list);
    world_->Frame();
    FramePixels img;
    ASSERT_TRUE(render().ReadPixels(img));
    // Four commands were submitted, and the empty one must not count as a draw call.
    EXPECT_EQ(render().stats().uiDrawCalls, 3);
    ExpectNear(At(img, 10, 10), {255, 255, 255}, 2, "plain quad");
    ExpectNear(At(img, 48, 48), {255, 127, 127}, 3, "blended over the scene");
    ExpectNear(At(img, 80, 80), {0, 0, 0}, 3, "green texel times magenta");

    img = DrawFrame();
    EXPECT_EQ(render().stats().uiDrawCalls, 0) << "lists are forgotten after their frame";
    // The white quad covered this pixel a frame ago. Blue shows that nothing of the old list is
    // drawn again.
    ExpectNear(At(img, 10, 10), {0, 0, 255}, 2, "");
}

TEST_F(Drawing, BuiltMeshesAreUploadedAgainAfterTheyChange) {
    SceneObject* o = world_->Create("cone");
    o->transform().SetPosition({0, 0, 4});
    auto* r = o->AddComponent<MeshRenderer>();
    auto m = std::make_shared<Material>("m");
    m->SetColor("_Color", Color::Green());
    m->unlit = true;
    r->SetSharedMaterial(m);
    auto* filter = o->AddComponent<MeshFilter>();
    auto mesh = std::make_shared<Mesh>();
    // The filter gets the mesh while it is still empty. All later edits go through the same shared
    // object, so the renderer has to notice the changes by itself.
    filter->SetMesh(mesh);
    // A triangle facing the camera (clockwise on screen) on the left.
    mesh->SetVertices({{-1.5f, -0.5f, 0}, {-1.5f, 0.5f, 0}, {-0.5f, 0, 0}});
    mesh->SetTriangles(std::vector<int>{0, 1, 2});
    mesh->RecalculateNormals();
    FramePixels img = DrawFrame();
    // The triangle narrows to a point at x = -0.5, so -1.2 lies safely within its wide part. The
    // right point mirrors it for the second shape.
    Vec3 left = camera_->WorldToScreenPoint({-1.2f, 0, 4});
    Vec3 right = camera_->WorldToScreenPoint({1.2f, 0, 4});
    ExpectNear(At(img, static_cast<int>(left.x), static_cast<int>(left.y)), {0, 255, 0}, 2, "first shape");

    mesh->Clear();
    mesh->SetVertices({{0.5f, 0, 0}, {1.5f, 0.5f, 0}, {1.5f, -0.5f, 0}});
    mesh->SetTriangles(std::vector<int>{0, 1, 2});
    img = DrawFrame();
    ExpectNear(At(img, static_cast<int>(left.x), static_cast<int>(left.y)), {0, 0, 255}, 2, "old shape gone");
    ExpectNear(At(img, static_cast<int>(right.x), static_cast<int>(right.y)), {0, 255, 0}, 2, "new shape");

    // The triangle indices stay 0, 1, 2 from before. Swapping the last two vertices is enough to
    // reverse the winding.
    mesh->SetVertices({{0.5f, 0, 0}, {1.5f, -0.5f, 0}, {1.5f, 0.5f, 0}});  // wound the other way: its back
    img = DrawFrame();
    ExpectNear(At(img, static_cast<int>(right.x), static_cast<int>(right.y)), {0, 0, 255}, 2, "back faces are culled");
}

TEST_F(Drawing, ScreenshotsAreOpaquePngsOfTheFrame) {
    Object("box", {0, 0, 5}, Color::Red());
    // The process id keeps test runs going on side by side from writing to the same file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("th_shot_" + std::to_string(::getpid()) + ".png")).string();
    EXPECT_FALSE(render().SaveScreenshot(path)) << "nothing drawn yet";
    DrawFrame();
    ASSERT_TRUE(render().SaveScreenshot(path));
    int w = 0, h = 0, channels = 0;
    // The last argument asks for three bytes per pixel in the returned data, while channels
    // receives what the file itself holds. A value of 3 there shows that the PNG was written
    // without alpha.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    EXPECT_EQ(channels, 3);
    const unsigned char* mid = data + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_EQ(mid[0], 255);
    EXPECT_EQ(mid[2], 0);
    const unsigned char* top = data;  // first row of the file is the top of the frame
    EXPECT_EQ(top[2], 255);
    stbi_image_free(data);
    std::filesystem::remove(path);
}

}  // namespace

TEST_F(Drawing, ObjectsOutsideTheViewAreLeftOutAndThoseAcrossItsEdgeAreDrawn) {
    Object("box", {0, 0, 5}, Color::Red());
    Object("box", {0, 0, -5}, Color::Green());     // behind the camera
    Object("sphere", {40, 0, 5}, Color::Green());  // far to the right
    Object("box", {0, 0, 2000}, Color::Green());   // past the far plane
    // Its centre is off screen, its left side on it.
    const Vec3 edge = camera_->ScreenToWorldPoint({static_cast<float>(kSize) + 3, kSize / 2.0f, 5});
    Object("box", edge, Color::Green(), true, 2);
    FramePixels img = DrawFrame();
    // The five objects split into two drawn and three culled, so each of the unseen ones must be
    // rejected before it costs a draw call.
    EXPECT_EQ(render().stats().sceneDrawCalls, 2);
    EXPECT_EQ(render().stats().culled, 3);
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 0, 0}, 2, "the box in view");
    ExpectNear(At(img, kSize - 2, kSize / 2), {0, 255, 0}, 2, "the box across the edge");
}

namespace {
// The headless frame with the scene drawn at a share of its size.
class ScaledPlatform final : public Platform {
public:
    // Keeps a reference to the inner platform and does not own it, so the inner one must outlive
    // this object.
    ScaledPlatform(HeadlessPlatform& inner, float scale) : inner_(inner), scale_(scale) {}
    bool PumpEvents() override { return inner_.PumpEvents(); }
    bool AcquireGraphics() override { return inner_.AcquireGraphics(); }
    bool hasGraphics() const override { return inner_.hasGraphics(); }
    bool isGles() const override { return inner_.isGles(); }
    int width() const override { return inner_.width(); }
    int height() const override { return inner_.height(); }
    bool drawsEveryFrame() const override { return inner_.drawsEveryFrame(); }
    bool hasWindow() const override { return inner_.hasWindow(); }
    // The one answer that differs. The frame's width and height stay those of the inner platform,
    // so the renderer has to stretch the smaller scene to fill them.
    float sceneScale() const override { return scale_; }
    void Present() override { inner_.Present(); }

private:
    HeadlessPlatform& inner_;
    float scale_;
};
}  // namespace

TEST_F(Drawing, AScaledDownSceneFillsTheFrameUnderAFullSizeUi) {
    ScaledPlatform half(*platform_, 0.5f);
    render().SetPlatform(&half);
    // Restores the fixture's platform on every way out, including a failed ASSERT that returns
    // early. Being declared after the wrapper, it is destroyed first, so the render system does
    // not keep a pointer to a dead object.
    struct Back {
        RenderSystem& r;
        Platform* p;
        ~Back() { r.SetPlatform(p); }
    } back{render(), platform_.get()};
    Object("box", {0, 0, 5}, Color::Red());
    UiDrawList list;
    // One pixel wide: drawn at full size it stays one pixel wide.
    const uint32_t white = PackRgba(1, 1, 1, 1);
    // The quad spans x from 31 to 32 and so covers column 31 alone. Had the UI been scaled along
    // with the scene, the line could not stay this sharp, which the checks of columns 30 and 32
    // would show.
    list.vertices = {{31, 0, 0, 0, white}, {32, 0, 0, 0, white}, {32, static_cast<float>(kSize), 0, 0, white},
                     {31, static_cast<float>(kSize), 0, 0, white}};
    list.indices = {0, 1, 2, 0, 2, 3};
    list.commands.push_back({nullptr, 0, 6});
    render().RequestFrame();
    render().SubmitUi(list);
    world_->Frame();
    FramePixels img;
    ASSERT_TRUE(render().ReadPixels(img));
    ASSERT_EQ(img.width, kSize);
    ASSERT_EQ(img.height, kSize);
    // A half-size scene that was not stretched would have its middle at (24, 24) instead of here.
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 0, 0}, 2, "the box in the middle");
    ExpectNear(At(img, 2, 2), {0, 0, 255}, 2, "clear colour in the corner");
    ExpectNear(At(img, kSize - 2, kSize - 2), {0, 0, 255}, 2, "clear colour in the far corner");
    ExpectNear(At(img, 31, 5), {255, 255, 255}, 2, "the UI line");
    ExpectNear(At(img, 30, 5), {0, 0, 255}, 2, "beside the UI line");
    ExpectNear(At(img, 32, 5), {0, 0, 255}, 2, "beside the UI line");
}

TEST_F(Drawing, AStretchedSceneGoesStraightToTheWindowUnlessTheFrameIsAskedFor) {
    // Claims to have a window and to draw every frame, at half scene scale, while the real work
    // still goes to the headless platform.
    struct Windowed final : Platform {
        HeadlessPlatform& inner;
        explicit Windowed(HeadlessPlatform& p) : inner(p) {}
        bool PumpEvents() override { return inner.PumpEvents(); }
        bool AcquireGraphics() override { return inner.AcquireGraphics(); }
        bool hasGraphics() const override { return inner.hasGraphics(); }
        bool isGles() const override { return inner.isGles(); }
        int width() const override { return inner.width(); }
        int height() const override { return inner.height(); }
        bool drawsEveryFrame() const override { return true; }
        bool hasWindow() const override { return true; }
        float sceneScale() const override { return 0.5f; }
        void Present() override {}
    } window(*platform_);
    render().SetPlatform(&window);
    // Declared after the window object, so the fixture's platform is back in place before that
    // object goes away.
    struct Back {
        RenderSystem& r;
        Platform* p;
        ~Back() { r.SetPlatform(p); }
    } back{render(), platform_.get()};
    Object("box", {0, 0, 5}, Color::Red());
    FramePixels img = DrawFrame();
    ExpectNear(At(img, kSize / 2, kSize / 2), {255, 0, 0}, 2, "a frame asked for is kept to be read");
    // No request this time. The frame is drawn because drawsEveryFrame is true, which brings the
    // count to two, but its pixels are not kept.
    world_->Frame();
    EXPECT_EQ(render().stats().drawnFrames, 2);
    EXPECT_FALSE(render().ReadPixels(img)) << "a frame drawn straight to the window leaves nothing to read";
}
