/*
 * Checks that a widget with FaceToCamera has the camera's world rotation after each frame,
 * whatever its parent's turn, and that its transform is left untouched while nothing moves.
 */
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "game/hud/FaceToCamera.h"
#include "support/TestWorld.h"

using engine::Quat;
using engine::Vec3;

namespace {

float TurnBetween(const Quat& a, const Quat& b) { return 1.0f - std::fabs(glm::dot(a, b)); }

// The world must stay the first member: the initialisers below create their objects in it.
struct Facing {
    engine::test::TestWorld world;
    engine::SceneObject* camera = world.Create("Main Camera");
    engine::SceneObject* holder = world.Create("Enemy");
    engine::SceneObject* bar = world.Create("HealthBar", &holder->transform());

    Facing() {
        camera->SetTag("MainCamera");
        camera->AddComponent<engine::Camera>();
        camera->transform().SetEulerAngles(Vec3(45, 0, 0));
        holder->transform().SetEulerAngles(Vec3(0, 70, 0));
        bar->AddComponent<game::FaceToCamera>();
    }
};

}  // namespace

TEST(FaceToCamera, TurnsLikeTheCameraWhateverItHangsFromAndFollowsBothTurning) {
    Facing f;
    f.world.Frame();
    EXPECT_LT(TurnBetween(f.bar->transform().rotation(), f.camera->transform().rotation()), 1e-6f);

    f.holder->transform().SetEulerAngles(Vec3(0, -120, 0));
    f.camera->transform().SetEulerAngles(Vec3(30, 15, 0));
    f.world.Frame();
    EXPECT_LT(TurnBetween(f.bar->transform().rotation(), f.camera->transform().rotation()), 1e-6f);
}

TEST(FaceToCamera, AStillCameraOverAStillWidgetLeavesItUnmoved) {
    Facing f;
    // This frame makes the first turn; the stamp is taken after it.
    f.world.Frame();
    // Caches downstream (physics queries, kept-clear rectangles) read a new stamp as a move.
    const uint64_t stamp = f.bar->transform().changeStamp();
    f.world.Frames(3);
    EXPECT_EQ(f.bar->transform().changeStamp(), stamp);

    // A 10 degree yaw must still get through, so the widget isn't simply frozen.
    f.camera->transform().SetEulerAngles(Vec3(45, 10, 0));
    f.world.Frame();
    EXPECT_NE(f.bar->transform().changeStamp(), stamp);
}
