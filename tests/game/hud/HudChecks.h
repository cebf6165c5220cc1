#pragma once
// Checks of shipped HUD layouts: taps through the real input path, and rectangles kept on screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "support/TestWorld.h"

namespace hudtest {

/// Presses and lifts a finger on the centre of `o`; `o` must be the topmost thing there, or the finger
/// would hit whatever covers it. Use with ASSERT_NO_FATAL_FAILURE.
inline void Tap(engine::test::TestWorld& world, engine::SceneObject* o, const std::string& what) {
    ASSERT_NE(o, nullptr) << what;
    ASSERT_TRUE(o->activeInHierarchy()) << what;
    const engine::Vec2 centre(o->transform().position());
    engine::Graphic* top = engine::EventSystem::RaycastTop(centre);
    ASSERT_NE(top, nullptr) << what << " catches no touch";
    bool own = false;
    for (const engine::Transform* t = &top->transform(); t; t = t->parent()) own |= t == &o->transform();
    ASSERT_TRUE(own) << what << " is covered by " << top->gameObject().name();
    engine::Input::InjectTouch(7, engine::TouchPhase::Began, centre);
    world.Frame();
    engine::Input::InjectTouch(7, engine::TouchPhase::Ended, centre);
    world.Frame();
}

inline void Walk(engine::SceneObject* o, const std::function<void(engine::SceneObject*)>& f) {
    f(o);
    for (engine::Transform* c : o->transform().children()) Walk(&c->gameObject(), f);
}

/// Runs a frame at a screen of w x h and expects every shown graphic under `root` inside it; returns how
/// many were checked.
inline int ExpectOnScreen(engine::test::TestWorld& world, engine::SceneObject* root, int w, int h) {
    const int w0 = engine::Screen::width, h0 = engine::Screen::height;
    engine::Screen::width = w;
    engine::Screen::height = h;
    world.Frame();
    int checked = 0;
    Walk(root, [&](engine::SceneObject* o) {
        if (!o->activeInHierarchy() || !o->GetComponent<engine::Graphic>()) return;
        auto* r = o->GetComponent<engine::RectTransform>();
        if (!r) return;
        engine::Vec3 c[4];
        r->GetWorldCorners(c);
        ++checked;
        const float slack = 1;
        const bool inside = c[0].x >= -slack && c[0].y >= -slack && c[2].x <= w + slack && c[2].y <= h + slack;
        EXPECT_TRUE(inside) << o->name() << " leaves a " << w << "x" << h << " screen: (" << c[0].x << ", " << c[0].y
                            << ") to (" << c[2].x << ", " << c[2].y << ")";
    });
    engine::Screen::width = w0;
    engine::Screen::height = h0;
    world.Frame();  // laid out for the old screen again
    return checked;
}

}  // namespace hudtest
