/*
 * Assembles the play scene in which the tower tests run: a level object with its LevelControl,
 * towers put together piece by piece, and a character carrying wood and stone. MakeTower takes its
 * numbers from a TowerDesc and returns a TowerRig of pointers to the parts a test wants to
 * inspect. Builder comes after MakeTower, because it introduces the character to the towers that
 * already exist under the level. Until then runs the scene frame by frame until a condition holds.
 * UseTowerFixtures changes the shared resource root, so it belongs after the character has been
 * spawned.
 */
#pragma once
// Towers built in code on the character's small play scene, so every number a test reads is set here.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "game/flow/LevelControl.h"
#include "game/towers/NeedItemsCanvas.h"
#include "game/towers/Tower.h"
#include "game/player/PlayerScene.h"

namespace towertest {

using engine::SceneObject;
using engine::Vec3;

// The defaults ask for wood but no stone, so a test that sets needWood to 0 gets a tower that
// needs nothing.
struct TowerDesc {
    int needWood = 10;
    int needStone = 0;
    int stages = 3;
    int hp = 100;
    float fixSpeed = 1;
    int fixHP = 20;
    int fixNeedWood = 2;
    int fixNeedStone = 0;
};

/// A tower with its stages, four turret blocks with both looks, a flash material and a need panel.
struct TowerRig {
    // These are plain pointers to objects and components of the scene, so a rig must not be used
    // after its TowerScene is gone.
    SceneObject* root = nullptr;
    game::Tower* tower = nullptr;
    std::vector<SceneObject*> stages;
    // The three lists run in step: intact[i] and damaged[i] are the two looks of blocks[i].
    std::vector<SceneObject*> blocks, intact, damaged;
    SceneObject* damage1 = nullptr;
    engine::MeshRenderer* wall = nullptr;
    game::NeedItemsCanvas* panel = nullptr;
    engine::Text* woodText = nullptr;
    engine::Text* stoneText = nullptr;
};

class TowerScene : public playertest::PlayerScene {
public:
    /// A level section root holding the character, so towers find their LevelControl.
    explicit TowerScene(int fps = 60) : PlayerScene(fps) {
        levelObj = world->Create("Level", nullptr, true);
        level = levelObj->AddComponent<game::LevelControl>();
    }

    TowerRig MakeTower(const TowerDesc& desc, Vec3 pos = Vec3(0, 0, 3)) {
        TowerRig r;
        // Stays inactive until the last step, so the tower does not come to life with half its
        // fields and parts missing.
        r.root = world->Create("Tower", &levelObj->transform(), false);
        r.root->transform().SetPosition(pos);
        auto* t = r.root->AddComponent<game::Tower>();
        r.tower = t;
        t->needWood = desc.needWood;
        t->needStone = desc.needStone;
        t->HP = desc.hp;
        t->fixSpeed = desc.fixSpeed;
        t->fixHP = desc.fixHP;
        t->fixNeedWood = desc.fixNeedWood;
        t->fixNeedStone = desc.fixNeedStone;
        auto* trigger = r.root->AddComponent<engine::BoxCollider>();
        trigger->isTrigger = true;
        // Reaches 1.5 to each side and from the ground to height 2. At the default position it
        // covers z from 1.5 to 4.5.
        trigger->size = Vec3(3, 2, 3);
        trigger->center = Vec3(0, 1, 0);

        SceneObject* supports = world->Create("supports", &r.root->transform());
        for (int i = 0; i < desc.stages; ++i) r.stages.push_back(world->Create("Stage" + std::to_string(i), &supports->transform()));
        t->supports = supports;

        SceneObject* stack = world->Create("Blocks", &r.root->transform());
        auto flash = std::make_shared<engine::Material>("flash");
        flash->SetFloat("_FlatRimSize", 0);
        t->flashMaterial = flash;
        for (int i = 0; i < 4; ++i) {
            SceneObject* b = world->Create("Block" + std::to_string(i), &stack->transform());
            // The blocks stack at heights 0, 0.7, 1.4 and 2.1.
            b->transform().SetLocalPosition(Vec3(0, 0.7f * static_cast<float>(i), 0));
            SceneObject* in = world->Create("Intact", &b->transform());
            SceneObject* dm = world->Create("Damaged", &b->transform(), false);
            r.blocks.push_back(b);
            r.intact.push_back(in);
            r.damaged.push_back(dm);
            // The three tower lists are filled together so that one index means the same block in
            // each.
            t->turretList.emplace_back(b);
            t->firstList.emplace_back(in);
            t->secondList.emplace_back(dm);
        }
        // Only the lowest block's intact look gets a renderer, so towerTurret holds this single
        // entry.
        r.wall = r.intact[0]->AddComponent<engine::MeshRenderer>();
        t->towerTurret.emplace_back(r.wall);
        r.damage1 = world->Create("Damage", &r.blocks[3]->transform(), false);
        t->turretDamage1 = r.damage1;

        SceneObject* anchor = world->Create("needItemsPos", &r.root->transform());
        t->needItemsPos = &anchor->transform();
        SceneObject* panelObj = world->Create("NeedPanel", &anchor->transform());
        r.panel = panelObj->AddComponent<game::NeedItemsCanvas>();
        r.woodText = world->Create("Wood", &panelObj->transform())->AddComponent<engine::Text>();
        r.stoneText = world->Create("Stone", &panelObj->transform())->AddComponent<engine::Text>();
        r.panel->needWoodText = r.woodText;
        r.panel->needStoneText = r.stoneText;
        // White and red are easy to tell apart when a test reads a text's colour.
        r.panel->enoughColor = engine::Color(1, 1, 1, 1);
        r.panel->notEnoughColor = engine::Color(1, 0, 0, 1);
        t->itemsCanvas = r.panel;

        r.root->SetActive(true);
        return r;
    }

    /// The character standing at `pos` carrying the given pieces.
    game::PlayerControl* Builder(Vec3 pos, int wood, int stone = 0) {
        game::PlayerControl* p = SpawnPlayer(pos);
        // One call for each piece, with no source object to pass along.
        for (int i = 0; i < wood; ++i) p->AddWood(nullptr);
        for (int i = 0; i < stone; ++i) p->AddStone(nullptr);
        // As CreateTower would have told them.
        for (engine::Transform* c : levelObj->transform().children())
            if (game::Tower* t = c->gameObject().GetComponent<game::Tower>()) t->InitValue(t->towerFoundation.Get(), p);
        return p;
    }

    /// Runs frames until `done` holds or `seconds` pass; the time it took, or -1.
    double Until(const std::function<bool()>& done, double seconds) {
        // Measured in game time, not by the clock. At least one frame runs before `done` is asked,
        // so even a condition that already holds gives a time after one frame. With `seconds` at 0
        // nothing runs and the result is -1.
        const double start = engine::Time::time;
        while (engine::Time::time - start < seconds) {
            world->Frame();
            if (done()) return engine::Time::time - start;
        }
        return -1;
    }

    /// Templates from here on (arrows, shells, towers) come from this folder's small fixtures; the
    /// character and the pools keep what they already read.
    void UseTowerFixtures() {
        engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/tests/game/towers/fixtures/assets");
        // Drops templates read from the earlier root, which could otherwise be handed out again.
        engine::Resources::ClearCache();
    }

    SceneObject* levelObj = nullptr;
    game::LevelControl* level = nullptr;
};

// Counts by each object's own flag, so an inactive parent does not lower the result. The list must
// not hold null.
inline int Shown(const std::vector<SceneObject*>& list) {
    int n = 0;
    for (SceneObject* o : list) n += o->activeSelf() ? 1 : 0;
    return n;
}

}  // namespace towertest
