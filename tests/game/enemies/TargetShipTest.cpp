/*
 * Puts a character with wood on a ship's trigger box and checks how the pieces go aboard, how the
 * counter and stage models follow, and when the ship departs. Each test makes the scene, a carrier
 * 20 units away and a ship, then runs a frame before the contact. Wood moves from the character's
 * woodList to the ship's currentWood one piece per 0.05 s, and a new stage shows every partValue
 * pieces. Reaching the requirement sets the ship's isOver, and half a second later the character's
 * isOver and the game phase follow.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Text.h"
#include "game/enemies/TargetShip.h"
#include "game/flow/LevelControl.h"
#include "game/player/PlayerControl.h"
#include "game/player/PlayerScene.h"

using engine::SceneObject;
using engine::Vec3;
using game::GamePhase;
using game::TargetShip;
using playertest::PlayerScene;

namespace {

/// A ship with `stages` stage models, two upgrade effects, a counter and escape marks, placed at
/// `pos`, given its requirement before its first frame.
struct Ship {
    TargetShip* ship = nullptr;
    SceneObject* root = nullptr;
    SceneObject* holder = nullptr;
    SceneObject* counter = nullptr;
    engine::Text* text = nullptr;
    SceneObject* leaveFx = nullptr;
    std::vector<SceneObject*> upgradeFx;
    SceneObject* start = nullptr;
    SceneObject* end = nullptr;

    // The root is created inactive and switched on last, so the references and the requirement are
    // in place when the ship becomes active. The scene's world creates the objects; this struct
    // keeps plain pointers to them, so it must not be used after its PlayerScene is gone.
    Ship(PlayerScene& s, int needWood, int stages = 4, Vec3 pos = Vec3(0, 0, 0)) {
        root = s.world->Create("TargetShip", nullptr, false);
        root->transform().SetPosition(pos);
        auto* box = root->AddComponent<engine::BoxCollider>();
        box->isTrigger = true;
        // With this centre the box reaches from -1 to 1 in x and z and from 0 to 2 in y around
        // `pos`, so a character at x = 20 is well outside.
        box->size = Vec3(2, 2, 2);
        box->center = Vec3(0, 1, 0);
        ship = root->AddComponent<TargetShip>();
        holder = s.world->Create("Ship", &root->transform());
        for (int i = 0; i < stages; ++i) s.world->Create("Stage" + std::to_string(i + 1), &holder->transform());
        counter = s.world->Create("Counter", &root->transform());
        text = s.world->Create("Text", &counter->transform())->AddComponent<engine::Text>();
        leaveFx = s.world->Create("TargetFx", &root->transform());
        for (int i = 0; i < 2; ++i) upgradeFx.push_back(s.world->Create("UpgradeFx", &root->transform()));
        start = s.world->Create("EscapeStart", &root->transform());
        // The marks lie 3 and 10 units along z from the ship, so the character's z alone tells how
        // far it has rowed.
        start->transform().SetPosition(pos + Vec3(0, 0, 3));
        end = s.world->Create("EscapeEnd", &root->transform());
        end->transform().SetPosition(pos + Vec3(0, 0, 10));
        ship->ship = holder;
        ship->canvas = counter;
        ship->woodText = text;
        ship->targetFx = leaveFx;
        for (SceneObject* fx : upgradeFx) ship->upgradeFx.emplace_back(fx);
        ship->escapeStarPos = &start->transform();
        ship->escapeEndPos = &end->transform();
        ship->InitValue(needWood);
        root->SetActive(true);
    }

    /// Which stage models show, as "1100".
    std::string Stages() const {
        // One character per child in creation order, read from the child's own active flag. A
        // stage therefore still reads 1 after the holder around it has been switched off.
        std::string out;
        for (engine::Transform* c : holder->transform().children()) out += c->gameObject().activeSelf() ? '1' : '0';
        return out;
    }
};

/// The character carrying `wood` pieces, away from the ship until moved onto it.
game::PlayerControl* Carrier(PlayerScene& s, int wood) {
    game::PlayerControl* p = s.SpawnPlayer(Vec3(20, 0, 0));
    // The pieces have no scene object; the tests only need their number in woodList.
    for (int i = 0; i < wood; ++i) p->AddWood(nullptr);
    s.SetPhase(GamePhase::Play);
    return p;
}

// Sets the position directly, without walking. The ship reacts only once frames run, so follow
// this with Frame() or Simulate().
void StepOnto(game::PlayerControl* p, Vec3 pos) { p->transform().SetPosition(pos); }

}  // namespace

// Twelve pieces at 0.05 s each need 0.6 s, so 9 or 10 are aboard after 0.5 s and all of them after
// 0.7 s. The counter then reads 30 - 12 = 18.
TEST(TargetShip, TwelvePiecesGoAboardInAboutSixTenthsOfASecondAndTheLevelGoesOn) {
    PlayerScene s;
    game::PlayerControl* p = Carrier(s, 12);
    Ship ship(s, 30);
    s.world->Frame();
    ship.ship->GameStart();
    EXPECT_EQ(ship.text->text, "30");
    EXPECT_EQ(ship.Stages(), "1000");

    StepOnto(p, Vec3(0, 0, 0));
    s.world->Simulate(0.5);
    EXPECT_GE(ship.ship->currentWood, 9) << "one piece per 0.05 s";
    EXPECT_LE(ship.ship->currentWood, 10);
    s.world->Simulate(0.2);
    EXPECT_EQ(ship.ship->currentWood, 12);
    EXPECT_TRUE(p->woodList.empty());
    EXPECT_EQ(ship.text->text, "18");
    EXPECT_EQ(ship.Stages(), "1100") << "stage 2 at 10 pieces";
    // Either of the two effects may play, so the test accepts both.
    EXPECT_TRUE(ship.upgradeFx[0]->activeSelf() || ship.upgradeFx[1]->activeSelf());

    s.world->Simulate(2.0);
    EXPECT_FALSE(ship.ship->isOver);
    EXPECT_EQ(s.gm->gp, GamePhase::Play);
    EXPECT_TRUE(ship.holder->activeSelf());
    EXPECT_FALSE(ship.upgradeFx[0]->activeSelf() || ship.upgradeFx[1]->activeSelf()) << "bursts end after 0.8 s";
}

TEST(TargetShip, TheLastPieceDepartsHalfASecondLaterAndTheCharacterRowsAway) {
    PlayerScene s;
    game::PlayerControl* p = Carrier(s, 32);
    Ship ship(s, 30);
    s.world->Frame();
    StepOnto(p, Vec3(0, 0, 0));

    double t = 0;
    // Thirty pieces take about 1.5 s; the 3 s limit only keeps a failing run from looping forever.
    while (!ship.ship->isOver && t < 3) {
        s.world->Frame();
        t += s.world->frameTime();
    }
    ASSERT_TRUE(ship.ship->isOver);
    EXPECT_EQ(ship.ship->currentWood, 30);
    EXPECT_EQ(p->woodList.size(), 2u) << "no piece beyond the requirement";
    EXPECT_EQ(ship.Stages(), "1111");
    EXPECT_EQ(ship.text->text, "0");

    s.world->Simulate(0.4);
    EXPECT_TRUE(ship.holder->activeSelf()) << "still waiting";
    EXPECT_FALSE(p->isOver);
    // Together with the 0.4 s above this makes 0.55 s since the last piece, just past the
    // half-second wait.
    s.world->Simulate(0.15);
    EXPECT_FALSE(ship.holder->activeSelf());
    EXPECT_TRUE(ship.leaveFx->activeSelf());
    EXPECT_FALSE(ship.counter->activeSelf());
    EXPECT_TRUE(p->isOver);
    EXPECT_EQ(s.gm->gp, GamePhase::GameOver) << "the phase ends as rowing starts";
    EXPECT_NEAR(p->transform().position().z, 3, 0.2f) << "rows from the start mark";
    s.world->Simulate(2.0);
    EXPECT_GT(p->transform().position().z, 4) << "toward the end mark";
}

TEST(TargetShip, WithoutARequirementTheFirstContactDepartsAndTakesNoWood) {
    PlayerScene s;
    game::PlayerControl* p = Carrier(s, 5);
    Ship ship(s, 0);
    s.world->Frame();
    StepOnto(p, Vec3(0, 0, 0));
    // Nothing has to be counted here, so a few frames are enough; ten leave room for the contact
    // to be noticed.
    for (int i = 0; i < 10 && !ship.ship->isOver; ++i) s.world->Frame();
    EXPECT_TRUE(ship.ship->isOver);
    EXPECT_EQ(p->woodList.size(), 5u);
    s.world->Simulate(0.6);
    EXPECT_TRUE(p->isOver);
}

TEST(TargetShip, LeavingAndComingBackContinuesTheCount) {
    PlayerScene s;
    game::PlayerControl* p = Carrier(s, 20);
    Ship ship(s, 30);
    s.world->Frame();
    StepOnto(p, Vec3(0, 0, 0));
    while (ship.ship->currentWood < 10) s.world->Frame();
    // The loop stops on the frame of the tenth piece and the character is moved before another
    // frame runs, so an eleventh cannot slip aboard.
    StepOnto(p, Vec3(20, 0, 0));
    s.world->Simulate(1.0);
    EXPECT_EQ(ship.ship->currentWood, 10);
    EXPECT_EQ(p->woodList.size(), 10u);

    StepOnto(p, Vec3(0, 0, 0));
    // The other ten pieces need 0.5 s. With 20 aboard, two steps of 10 are complete, so three of
    // the four stages show and 10 pieces are still owed.
    s.world->Simulate(1.0);
    EXPECT_EQ(ship.ship->currentWood, 20);
    EXPECT_EQ(ship.text->text, "10");
    EXPECT_EQ(ship.Stages(), "1110");
    EXPECT_FALSE(ship.ship->isOver);
}

TEST(TargetShip, ASingleStageModelTakesTheWholeRequirementInOneStep) {
    PlayerScene s;
    game::PlayerControl* p = Carrier(s, 6);
    Ship ship(s, 6, 1);
    s.world->Frame();
    // With one stage there is no later model to divide the wood between, so the step is the full
    // 6. Four stages and 30 pieces give 30 / 3 = 10 instead.
    EXPECT_EQ(ship.ship->partValue, 6);
    EXPECT_EQ(ship.Stages(), "1");
    StepOnto(p, Vec3(0, 0, 0));
    s.world->Simulate(1.0);
    EXPECT_TRUE(ship.ship->isOver);
    EXPECT_EQ(ship.ship->currentWood, 6);
}

TEST(TargetShip, ADeadCharacterOrADecidedLevelStocksNothing) {
    struct Case {
        const char* name;
        bool dead;
        GamePhase phase;
    };
    for (const Case& c : {Case{"dead character", true, GamePhase::Play},
                          Case{"level already decided", false, GamePhase::GameOver}}) {
        SCOPED_TRACE(c.name);
        PlayerScene s;
        game::PlayerControl* p = Carrier(s, 5);
        // A requirement of 0 would depart on the first contact, so a ship that stays shows that
        // the contact itself was ignored.
        Ship ship(s, 0);
        s.world->Frame();
        p->isDie = c.dead;
        s.SetPhase(c.phase);
        StepOnto(p, Vec3(0, 0, 0));
        s.world->Simulate(1.0);
        EXPECT_FALSE(ship.ship->isOver);
        EXPECT_TRUE(ship.holder->activeSelf());
    }
}

TEST(TargetShip, TheLevelHandsItsWoodFigureOverBeforeTheShipsFirstFrameAndShowsTheCounterAtStart) {
    PlayerScene s;
    Carrier(s, 0);
    SceneObject* level = s.world->Create("Level", nullptr, false);
    Ship ship(s, 0);
    // The ship's constructor has already switched the root on. It is switched off, moved under the
    // inactive level and switched on again before a frame runs, so it only becomes active in the
    // scene together with the level.
    ship.root->SetActive(false);
    ship.root->transform().SetParent(&level->transform(), true);
    ship.root->SetActive(true);
    auto* lc = level->AddComponent<game::LevelControl>();
    // The ship was built with 0, so the 30 read below can only come from the level.
    lc->needWood = 30;
    level->SetActive(true);
    s.world->Frame();
    EXPECT_EQ(ship.ship->needWood, 30);
    EXPECT_EQ(ship.ship->partValue, 10);
    EXPECT_FALSE(ship.counter->activeSelf());
    lc->GameStart();
    EXPECT_TRUE(ship.counter->activeSelf());
    EXPECT_EQ(ship.text->text, "30");
}
