/*
 * Loads the shop scene and checks that the money label shows the stored balance, that the canvas
 * fits several portrait sizes, and that a tap on the back button asks for the play scene.
 */
#include <gtest/gtest.h>

#include "engine/core/MainLoop.h"
#include "engine/input/Input.h"
#include "engine/io/SceneLoader.h"
#include "engine/ui/Text.h"
#include "game/data/DataCenter.h"
#include "game/flow/G.h"
#include "support/TestWorld.h"
#include "HudChecks.h"

TEST(ShopScene, ShowsTheMoneyAndLeadsBackToThePlayScene) {
    // The label check expects exactly 1500, so the global balance has to be zero before this line.
    game::G::dc.AddMoney(1500);
    engine::test::TestWorld world;
    const engine::Result<void> r = engine::SceneLoader::LoadScene(world.loop(), "ShopScene");
    ASSERT_TRUE(r.ok()) << r.Message();
    std::string requested;
    // The lambda only records the requested name, and it captures `requested` by reference, so
    // that string must be declared first.
    engine::ScopedSceneLoader loader([&](engine::MainLoop&, const std::string& name) {
        requested = name;
        return true;
    });
    world.Frame();
    engine::Transform* money = world.loop().Find("Canvas")->transform().Find("Money/MoneyText");
    ASSERT_NE(money, nullptr);
    EXPECT_EQ(money->gameObject().GetComponent<engine::Text>()->text, game::G::FormatNum(1500));

    for (const auto& [w, h] : {std::pair{750, 1334}, std::pair{1080, 2400}, std::pair{1536, 2048}})
        EXPECT_GT(hudtest::ExpectOnScreen(world, world.loop().Find("Canvas"), w, h), 5);

    engine::Transform* back = world.loop().Find("Canvas")->transform().Find("BackButton");
    ASSERT_NE(back, nullptr);
    hudtest::Tap(world, &back->gameObject(), "BackButton");
    EXPECT_EQ(requested, "PlayScene");
}
