// The shipped tower templates load whole and hold values a tower can work with.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"
#include "game/hud/BloodValueShow.h"
#include "game/towers/NeedItemsCanvas.h"
#include "game/towers/Arrow.h"
#include "game/towers/MortarShell.h"
#include "game/towers/Tower.h"
#include "game/towers/TowerAnimation.h"
#include "game/towers/TowerFoundation.h"
#include "support/TestWorld.h"

namespace {

// Instantiates the shipped templates from the source tree's assets in a headless world and checks
// that the references and values on their components are filled in. Each test sets the resource
// root and clears the cache first, so nothing loaded earlier can stand in for the files on disk.
// The world comes next, because its constructor installs the scene loader, and it stays in scope
// while the loaded objects are read. The parameter is the number in the tower template's name.
class ShippedTower : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(ShippedTower, LoadsWithEveryPartItsBehaviourReads) {
    engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
    engine::Resources::ClearCache();
    engine::test::TestWorld world;
    // Taken before loading and compared afterwards, so only errors logged by this load count.
    const int errors = engine::Log::ErrorCount();
    engine::SceneObject* o = engine::Instantiate("Towers/Tower" + std::to_string(GetParam()));
    // ASSERT leaves the test here, since a null object would be dereferenced below; the EXPECT
    // checks carry on and report every gap in one run.
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(engine::Log::ErrorCount(), errors) << engine::Log::LastProblem();
    game::Tower* t = o->GetComponent<game::Tower>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(game::Tower::CheckValues(*t), "");
    // Compares two truths: template 1 must have Tag 1, while template 2 passes with any other Tag.
    EXPECT_EQ(t->Tag == 1, GetParam() == 1);
    ASSERT_TRUE(t->supports);
    EXPECT_GE(t->supports->transform().childCount(), 2);
    EXPECT_EQ(t->firstList.size(), 4u);
    EXPECT_EQ(t->secondList.size(), 4u);
    EXPECT_GE(t->turretList.size(), 3u);
    // The size checks above would also pass with empty slots, so each entry is tested too.
    for (const auto* list : {&t->firstList, &t->secondList, &t->turretList})
        for (const auto& r : *list) EXPECT_TRUE(r);
    EXPECT_TRUE(t->turretDamage1);
    EXPECT_FALSE(t->towerTurret.empty());
    EXPECT_TRUE(t->flashMaterial);
    EXPECT_TRUE(t->bloodShow && t->rangeShow && t->repairCanvas && t->itemsCanvas && t->needItemsPos && t->numbers);
    EXPECT_TRUE(t->gunBarrel && t->towerBase && t->shootPoint && t->animator);
    EXPECT_TRUE(t->shootClip && t->completeClip);
    // The shooting clip's release event needs a receiver beside the animator.
    if (t->animator) {
        EXPECT_NE(t->animator->gameObject().GetComponent<game::TowerAnimation>(), nullptr);
    }
    // Its projectile loads too.
    engine::SceneObject* shot = engine::Instantiate(t->Tag == 1 ? "items/Arrow" : "items/MortarShell");
    ASSERT_NE(shot, nullptr);
    if (t->Tag == 1) {
        game::Arrow* arrow = shot->GetComponent<game::Arrow>();
        ASSERT_NE(arrow, nullptr);
        EXPECT_TRUE(arrow->hitClip);
    } else {
        game::MortarShell* shell = shot->GetComponent<game::MortarShell>();
        ASSERT_NE(shell, nullptr);
        EXPECT_TRUE(shell->explodeClip);
    }
    // Something tagged for enemies and stones to find, apart from the trigger the character stands in.
    bool tagged = false;
    // Looks at direct children only, so a tag on the root itself does not count; one tagged child
    // is enough.
    for (engine::Transform* c : o->transform().children()) tagged |= c->gameObject().CompareTag("Tower");
    EXPECT_TRUE(tagged);
}

// The lambda turns 1 into "Arrow" and 2 into "Mortar", giving test names such as
// Towers/ShippedTower.LoadsWithEveryPartItsBehaviourReads/Arrow.
INSTANTIATE_TEST_SUITE_P(Towers, ShippedTower, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == 1 ? "Arrow" : "Mortar"; });

TEST(ShippedFoundation, LoadsWithItsHighlightAndBothLooks) {
    engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
    engine::Resources::ClearCache();
    engine::test::TestWorld world;
    engine::SceneObject* o = engine::Instantiate("Towers/Foundation");
    ASSERT_NE(o, nullptr);
    game::TowerFoundation* f = o->GetComponent<game::TowerFoundation>();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->mrd && f->activeMaterial && f->foundationStart && f->first && f->second);
    // Two set but identical materials would pass the line above.
    EXPECT_NE(f->activeMaterial, f->foundationStart);
}
