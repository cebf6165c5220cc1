/*
 * Checks the platform layer from frame timing up to pixels in a real window. The clock and event
 * tests work on plain values: hand-built SDL events go through a static translation into a
 * captured list, and pointer events injected by hand are read back through Input after a world
 * frame. The headless and window tests then acquire graphics, and the last one draws a small scene
 * and reads the image back. Input and Screen hold static state shared by the whole process, so the
 * tests that change them also set them again at the end.
 */
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Clock.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "support/TestWorld.h"

using namespace engine;

namespace {

TEST(Clock, FixedStepsAreExactAndTheWallClockKeepsItsPace) {
    FixedStepClock fixed(30);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(fixed.NextDelta(), 1.0f / 30.0f);

    WallClock paced(100);
    EXPECT_FLOAT_EQ(paced.NextDelta(), 0.01f) << "the first frame is one nominal frame";
    // Only a lower bound is checked, as a busy machine may stretch a frame; 0.0099 leaves one
    // percent of slack under the 0.01 s period.
    for (int i = 0; i < 3; ++i) EXPECT_GE(paced.NextDelta(), 0.0099f) << "never faster than the target rate";
}

TEST(SdlEvents, PointerEventsArriveInScreenPixelsFromTheBottomLeft) {
    std::vector<PointerEvent> got;
    PointerEventSink sink = [&](const PointerEvent& e) { got.push_back(e); };
    // A 450 x 800 window whose drawable is twice as dense.
    auto translate = [&](const SDL_Event& e) { return SdlPlatform::Translate(e, 450, 800, 900, 1600, sink); };

    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 0;
    e.button.y = 0;
    EXPECT_TRUE(translate(e));
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 225;
    // Twice as dense, 600 down the window is 1200 drawable pixels from the top, so y from the
    // bottom is 1600 - 1200 = 400.
    e.motion.y = 600;
    translate(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 450;
    e.button.y = 800;
    translate(e);
    // SDL_Event is a union, so it is zeroed before the switch from mouse to finger fields;
    // leftover button bytes could otherwise be read as part of the touch.
    e = SDL_Event{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window: x is 0.5 * 900 = 450, and y is (1 -
    // 0.25) * 1600 = 1200.
    e.tfinger.x = 0.5f;
    e.tfinger.y = 0.25f;
    translate(e);
    e.type = SDL_FINGERUP;
    translate(e);
    // Mouse events that SDL makes up from touches would count twice.
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    translate(e);

    // Six events went in before this and the one marked SDL_TOUCH_MOUSEID must be dropped. The
    // assert also guards the indexing below.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, PointerEvent::Kind::MouseDown);
    EXPECT_EQ(got[0].finger, 0);
    EXPECT_EQ(got[0].position, Vec2(0, 1600)) << "the window's top-left is the screen's top-left";
    EXPECT_EQ(got[1].kind, PointerEvent::Kind::MouseMove);
    EXPECT_EQ(got[1].position, Vec2(450, 400));
    EXPECT_EQ(got[2].kind, PointerEvent::Kind::MouseUp);
    EXPECT_EQ(got[2].finger, 1);
    EXPECT_EQ(got[2].position, Vec2(900, 0));
    EXPECT_EQ(got[3].kind, PointerEvent::Kind::FingerDown);
    EXPECT_EQ(got[3].finger, 7);
    EXPECT_EQ(got[3].position, Vec2(450, 1200));
    EXPECT_EQ(got[4].kind, PointerEvent::Kind::FingerUp);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(translate(quit));
}

TEST(SdlEvents, TheDefaultSinkFeedsInput) {
    test::TestWorld world;
    Input::Reset();
    InjectPointerEvent({PointerEvent::Kind::FingerDown, 3, {10, 20}});
    InjectPointerEvent({PointerEvent::Kind::MouseDown, 0, {30, 40}});
    world.Frame();
    // The mouse press injected in the same frame does not count as a touch.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(10, 20));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec3(30, 40, 0));
    InjectPointerEvent({PointerEvent::Kind::FingerCancel, 3, {10, 20}});
    world.Frame();
    // A cancelled touch can still be read in the frame that reports it.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Input::Reset();
}

TEST(HeadlessPlatform, CreatesItsContextOnlyWhenAskedAndKeepsIt) {
    HeadlessPlatform p(320, 200);
    EXPECT_FALSE(p.hasGraphics());
    EXPECT_EQ(p.width(), 320);
    EXPECT_EQ(p.height(), 200);
    EXPECT_FALSE(p.drawsEveryFrame());
    ASSERT_TRUE(p.AcquireGraphics()) << p.error();
    EXPECT_TRUE(p.hasGraphics());
    EXPECT_TRUE(p.AcquireGraphics()) << "again: the same context";
    EXPECT_TRUE(p.PumpEvents());
}

/// A real window: under Xvfb (CI runs the tests with a display) or SDL's offscreen driver.
TEST(SdlPlatform, AWindowShowsWhatTheRendererDraws) {
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "no display";
    SdlPlatform window;
    ASSERT_TRUE(window.Open("test", 160, 120, false)) << window.error();
    ASSERT_TRUE(window.hasGraphics());
    EXPECT_GT(window.width(), 0);
    EXPECT_TRUE(window.drawsEveryFrame());
    Screen::width = window.width();
    Screen::height = window.height();
    {
        // The inner scope destroys the world while the window still exists.
        test::TestWorld world;
        RenderSystem& render = world.loop().GetSystem<RenderSystem>();
        render.SetPlatform(&window);
        SceneObject* cam = world.Create("camera");
        cam->AddComponent<Camera>()->clearColor = Color(0, 1, 0, 1);
        SceneObject* box = world.Create("box");
        box->transform().SetPosition({0, 0, 3});
        auto* r = box->AddComponent<MeshRenderer>();
        r->mesh = "box";
        auto m = std::make_shared<Material>("red");
        m->SetColor("_Color", Color::Red());
        // Unlit keeps shading out of the result, so the red channel can be compared with exactly
        // 255.
        m->unlit = true;
        r->SetSharedMaterial(m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(window.PumpEvents());
            world.Frame();  // a window draws every frame without being asked
            window.Present();
        }
        EXPECT_EQ(render.stats().drawnFrames, 3);
        FramePixels img;
        ASSERT_TRUE(render.ReadPixels(img));
        // Four bytes per pixel, row by row: in a 160 x 120 image the middle starts at (60 * 160 +
        // 80) * 4 = 38720.
        const uint8_t* mid = &img.pixels[(static_cast<size_t>(img.height / 2) * img.width + img.width / 2) * 4];
        EXPECT_EQ(mid[0], 255);
        EXPECT_EQ(mid[1], 0);
        EXPECT_EQ(img.pixels[1], 255) << "clear colour at the corner";
        render.SetPlatform(nullptr);
    }
    Screen::width = 750;
    Screen::height = 1334;
}

}  // namespace
