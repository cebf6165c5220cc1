/*
 * Steps one spawner through three one-monkey groups and reads a HUD widget after each step: the
 * widget shows while the spawner waits, its fill shrinks with the time left, and it hides when the
 * group comes. The kills in between start the next wait, and the game phase ends the last one
 * early.
 */
#include <gtest/gtest.h>

#include "EnemyScene.h"
#include "engine/ui/Image.h"
#include "game/hud/EnermySpawnerUI.h"
#include "game/hud/MonsterIndicator.h"

using engine::SceneObject;
using engine::Vec3;
using enemytest::EnemyScene;
using enemytest::M;

TEST(SpawnerIndicator, TheRingEmptiesOverEachWaitAndTheWidgetGoesWhenTheGroupComes) {
    EnemyScene s;
    // The HUD's widget list: one widget, a fill image as child 0 and an arrow as child 1.
    SceneObject* list = s.world->Create("SpawnerUI", &s.hud->transform());
    auto* ui = list->AddComponent<game::EnermySpawnerUI>();
    SceneObject* widget = s.world->Create("PosUI1", &list->transform(), false);
    auto* fill = s.world->Create("Time", &widget->transform())->AddComponent<engine::Image>();
    s.world->Create("Arrow", &widget->transform());
    ui->PosUIList.emplace_back(widget);
    s.hud->SpawnerUI = ui;

    // The start delay is 2 s and the group delay 1 s. After 1 s of the first wait half the ring is
    // left, and 0.1 s into a group delay about 0.9 is.
    game::EnermySpawner* spawner = s.AddSpawner(Vec3(40, 0, 40), {{M}, {M}, {M}}, 2.0f, 1.0f, 10);
    spawner->gameObject().AddComponent<game::MonsterIndicator>();
    s.StartLevel();
    s.world->Frame();
    EXPECT_TRUE(widget->activeSelf()) << "shown through the start delay";
    s.world->Simulate(1.0);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.05f);
    s.world->Simulate(1.1);
    EXPECT_FALSE(widget->activeSelf()) << "hidden as the group comes";

    s.KillAlive();
    s.world->Simulate(0.1);
    EXPECT_TRUE(widget->activeSelf()) << "back for the group delay";
    EXPECT_GT(fill->fillAmount, 0.8f);
    s.world->Simulate(1.0);
    EXPECT_FALSE(widget->activeSelf());

    // The level decided during a wait (a death, the ship's escape): the ring goes and stays gone.
    s.KillAlive();
    s.world->Simulate(0.1);
    ASSERT_TRUE(widget->activeSelf());
    s.gm->gp = game::GamePhase::GameOver;
    s.world->Frame();
    EXPECT_FALSE(widget->activeSelf());
    // In a decided level even a direct Show() must leave the widget hidden.
    spawner->indicator->Show();
    EXPECT_FALSE(widget->activeSelf());
}
