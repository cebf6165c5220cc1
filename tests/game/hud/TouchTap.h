#pragma once
// Taps a HUD control through the real input path, after checking that nothing covers it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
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

}  // namespace hudtest
