// The level's side of towers: placing one on a foundation, the list enemies read, the camera.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include "TowerScene.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/towers/TowerFoundation.h"

using namespace towertest;
using engine::Vec3;

namespace {

// Shared start for the level tests: a character, a recorded camera offset and one foundation under
// the level object. The tests look for new towers among that object's children.
class TowerLevel : public ::testing::Test {
protected:
    TowerLevel() {
        // Spawned before the resource root changes below, so the character comes from the
        // templates of the earlier root.
        s.SpawnPlayer(Vec3(0, 0, -4));
        s.level->player = s.player;
        s.player->RecordCameraOffset();
        // Templates from here on come from this folder's own small towers.
        engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/tests/game/towers/fixtures/assets");
        // Without this, a template already read from the earlier root could still be handed out.
        engine::Resources::ClearCache();
        foundation = s.world->Create("Foundation", &s.levelObj->transform());
        foundation->transform().SetPosition(Vec3(2, 0, 5));
        // A turn of 30 degrees and a place off the origin let a test tell a copied pose from a
        // default one.
        foundation->transform().SetEulerAngles(Vec3(0, 30, 0));
    }
    Vec3 Camera() const { return s.cam->transform().position(); }
    Vec3 Forward() const { return s.cam->transform().forward(); }

    TowerScene s;
    SceneObject* foundation = nullptr;
};

}  // namespace

TEST_F(TowerLevel, CreateTowerPlacesTheNumberedTemplateOnTheFoundationAndHidesIt) {
    s.level->CreateTower(2, foundation);
    game::Tower* tower = nullptr;
    for (engine::Transform* c : s.levelObj->transform().children())
        if (game::Tower* t = c->gameObject().GetComponent<game::Tower>()) tower = t;
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->gameObject().name(), "Tower2");
    EXPECT_EQ(tower->Tag, 2);
    EXPECT_FALSE(foundation->activeSelf());
    EXPECT_LT(glm::length(tower->transform().position() - Vec3(2, 0, 5)), 1e-4f);
    EXPECT_NEAR(tower->transform().eulerAngles().y, 30.0f, 1e-3f);
    // The tower needs this reference later: when it falls, it switches the foundation on again.
    EXPECT_EQ(tower->towerFoundation.Get(), &foundation->transform());
    EXPECT_EQ(tower->player.Get(), s.player);
    EXPECT_EQ(tower->level.Get(), s.level);
}

TEST_F(TowerLevel, ATowerThatCannotBeMadeLeavesTheFoundationStanding) {
    // The count is shared by the whole process, so the test compares against its value at this
    // point and not against zero.
    const int errors = engine::Log::ErrorCount();
    s.level->CreateTower(7, foundation);  // no such template
    EXPECT_TRUE(foundation->activeSelf());
    s.level->CreateTower(3, foundation);  // a repair that never ends
    EXPECT_TRUE(foundation->activeSelf());
    // At least one error for each of the two failed calls. The last problem then belongs to the
    // second call and must name both the template and the bad field.
    EXPECT_GE(engine::Log::ErrorCount(), errors + 2);
    EXPECT_NE(engine::Log::LastProblem().find("Towers/Tower3"), std::string::npos) << engine::Log::LastProblem();
    EXPECT_NE(engine::Log::LastProblem().find("fixSpeed"), std::string::npos);
    s.world->Frame();
    int towers = 0;
    // Counts active children that carry a Tower, so a rejected one that is switched off does not
    // count as standing.
    for (engine::Transform* c : s.levelObj->transform().children())
        towers += c->gameObject().GetComponent<game::Tower>() && c->gameObject().activeSelf() ? 1 : 0;
    EXPECT_EQ(towers, 0);
    // The choice panel closed before the tower came: nothing to replace.
    s.level->CreateTower(2, nullptr);
    // The one child is the foundation itself, so no call has left a tower behind.
    EXPECT_EQ(s.levelObj->transform().childCount(), 1);
}

TEST(TowerValues, ValuesThatWouldStallOrDivideByZeroAreRefusedByName) {
    struct Case {
        const char* field;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*spoil)(game::Tower&);
    };
    const Case cases[] = {
        {"fixSpeed", [](game::Tower& t) { t.fixSpeed = 0; }},
        {"addBMSpeed", [](game::Tower& t) { t.addBMSpeed = -1; }},
        {"atkSpeed", [](game::Tower& t) { t.atkSpeed = 0; }},
        {"fixNeedWood", [](game::Tower& t) { t.fixNeedWood = 0; t.fixNeedStone = 0; }},
        {"fixNeedStone", [](game::Tower& t) { t.fixNeedStone = -2; }},
    };
    // Default values must pass, which shows that the refusals below come from the spoiled values
    // alone.
    game::Tower sound;
    EXPECT_EQ(game::Tower::CheckValues(sound), "");
    for (const Case& c : cases) {
        game::Tower t;
        c.spoil(t);
        const std::string why = game::Tower::CheckValues(t);
        // Searching backwards from position 0 can match only at the very start, so the message
        // must open with the field's name and not just mention it.
        EXPECT_EQ(why.rfind(c.field, 0), 0u) << c.field << ": " << why;
    }
}

TEST_F(TowerLevel, TheCameraBacksAwayForTheFirstStandingTowerOnlyAndReturnsAfterTheLast) {
    SceneObject* a = s.world->Create("A");
    SceneObject* b = s.world->Create("B");
    const Vec3 start = Camera();
    const Vec3 fwd = Forward();
    s.level->TowerBuildingSuccess(a);
    // The whole move is 4 units in 1.5 seconds. The distance is measured along the view direction,
    // so backing away is negative.
    s.world->Simulate(0.75);
    // Half way there after half the time.
    EXPECT_NEAR(glm::dot(Camera() - start, fwd), -2.0f, 0.1f);
    s.world->Simulate(1.0);
    // At 60 frames a second the move takes 90 frames, so 4/90, about 0.044, allows for one frame's
    // share of it.
    EXPECT_NEAR(glm::dot(Camera() - start, fwd), -4.0f, 4.0f / 90 + 1e-3f);
    // The follow camera keeps the new offset.
    EXPECT_LT(glm::length(s.player->CameraOffset - (s.player->transform().position() - Camera())), 1e-4f);

    const Vec3 back = Camera();
    s.level->TowerBuildingSuccess(b);
    s.world->Simulate(2.0);
    // The second tower still stands, so the camera must keep its distance.
    s.level->TowerBuildingBrocken(a);
    s.world->Simulate(2.0);
    EXPECT_LT(glm::length(Camera() - back), 1e-4f);
    ASSERT_EQ(s.level->towerList->size(), 1u);
    EXPECT_EQ((*s.level->towerList)[0].Get(), b);

    s.level->TowerBuildingBrocken(b);
    s.world->Simulate(2.0);
    // Two moves lie behind this point. One frame's share for each, about 0.089 together, still
    // fits within 0.1.
    EXPECT_NEAR(glm::length(Camera() - start), 0.0f, 0.1f);
    EXPECT_TRUE(s.level->towerList->empty());
    // Removing a tower that is not on the list moves nothing.
    s.level->TowerBuildingBrocken(a);
    s.world->Simulate(2.0);
    EXPECT_NEAR(glm::length(Camera() - start), 0.0f, 0.1f);
}

TEST(TowerLifecycle, ABuiltTowerJoinsTheListAndItsDestructionGivesTheFoundationBack) {
    TowerScene s;
    TowerDesc desc;
    desc.needWood = 2;
    TowerRig r = s.MakeTower(desc);
    // Inactive, as it would be under a standing tower, so the test can see it come back.
    SceneObject* foundation = s.world->Create("Foundation", &s.levelObj->transform(), false);
    s.Builder(Vec3(0, 0, 3), 2);
    // Has to follow Builder, which spawns the character that s.player refers to.
    r.tower->InitValue(&foundation->transform(), s.player);
    s.Until([&] { return r.tower->isBuilding; }, 2.0);
    ASSERT_EQ(s.level->towerList->size(), 1u);
    EXPECT_EQ((*s.level->towerList)[0].Get(), r.root);

    r.tower->Harm(60);
    // The default 100 hit points go to 40 and then to -20, so the second blow is the one that
    // destroys.
    r.tower->Harm(60);
    EXPECT_TRUE(r.tower->isDestory);
    EXPECT_FALSE(r.root->activeSelf());
    EXPECT_TRUE(foundation->activeSelf());
    EXPECT_TRUE(s.level->towerList->empty());
    // A second blow to a fallen tower changes nothing.
    r.tower->Harm(60);
    r.tower->Destroy();
    // Hit points are not held at zero. A third blow that counted would leave -80.
    EXPECT_EQ(r.tower->currentHp, -20);
    EXPECT_TRUE(s.level->towerList->empty());
}

TEST(TowerFoundationTest, StandingOnItOffersTheChoiceAndLeavingOrBuildingTakesItBack) {
    TowerScene s;
    SceneObject* f = s.world->Create("Foundation", &s.levelObj->transform(), false);
    f->transform().SetPosition(Vec3(0, 0, 4));
    auto* box = f->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    // With its centre at z = 4 the trigger covers z from 3.1 to 4.9, so the character is outside
    // at -2 and inside at 4.
    box->size = Vec3(1.8f, 1.2f, 1.8f);
    box->center = Vec3(0, 0.6f, 0);
    auto* pad = s.world->Create("Pad", &f->transform())->AddComponent<engine::MeshRenderer>();
    auto plain = std::make_shared<engine::Material>("plain");
    auto lit = std::make_shared<engine::Material>("lit");
    pad->SetSharedMaterial(plain);
    SceneObject* first = s.world->Create("Sign", &f->transform());
    SceneObject* second = s.world->Create("Rubble", &f->transform(), false);
    auto* tf = f->AddComponent<game::TowerFoundation>();
    tf->mrd = pad;
    tf->activeMaterial = lit;
    tf->first = first;
    tf->second = second;
    f->SetActive(true);
    s.SpawnPlayer(Vec3(0, 0, -2));
    s.world->Frames(3);
    EXPECT_FALSE(s.gm->currentTowerFoundation);

    s.player->transform().SetPosition(Vec3(0, 0, 4));
    // The character is moved by setting its position, so frames have to run before the foundation
    // notices.
    s.world->Frames(3);
    EXPECT_EQ(s.gm->currentTowerFoundation.Get(), f);
    EXPECT_EQ(pad->sharedMaterial(), lit);
    EXPECT_FALSE(s.gm->isMaskUI);

    s.player->transform().SetPosition(Vec3(0, 0, -2));
    s.world->Frames(3);
    EXPECT_FALSE(s.gm->currentTowerFoundation);
    EXPECT_EQ(pad->sharedMaterial(), plain);

    s.player->transform().SetPosition(Vec3(0, 0, 4));
    s.world->Frames(3);
    // Switched off with the character still inside, so the cleanup cannot wait for it to walk out
    // of the trigger.
    f->SetActive(false);  // a tower took its place
    EXPECT_EQ(pad->sharedMaterial(), plain);
    // activeSelf reads the object's own flag, so the swap can be checked although the parent is
    // now inactive.
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(second->activeSelf());
}
