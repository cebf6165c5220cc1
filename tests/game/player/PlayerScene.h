#pragma once
// A small play scene for the character and its resources: camera, ground, HUD counters, the game
// manager and the game scene's pools, and the character from its template. Templates come from the
// fixture assets beside this file, so the tests do not move when the game's own content does.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/hud/NumberText.h"
#include "game/hud/PlayUI.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "support/TestWorld.h"

namespace playertest {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

/// A floating number as it was shown.
struct Shown {
    std::string text;
    engine::Color color;
};

class PlayerScene {
public:
    explicit PlayerScene(int fps = 60, uint64_t seed = 1) {
        engine::Context::Get().Reset();
        engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/tests/game/player/fixtures/assets");
        world = std::make_unique<engine::test::TestWorld>(fps, seed);

        SceneObject* gmObj = world->Create("GameManager");
        gm = gmObj->AddComponent<game::GameManager>();
        SceneObject* gsObj = world->Create("GameScene");
        gs = gsObj->AddComponent<game::GameScene>();
        gs->levels.emplace_back(world->Create("Level1", nullptr, false));

        SceneObject* camObj = world->Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->transform().SetEulerAngles(Vec3(45, 0, 0));
        cam = camObj->AddComponent<engine::Camera>();

        ground = world->Create("Ground");
        ground->SetTag("Terrain");
        ground->transform().SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->size = Vec3(200, 1, 200);

        SceneObject* canvas = world->Create("Canvas");
        hud = canvas->AddComponent<game::PlayUI>();
        woodText = world->Create("WoodText", &canvas->transform())->AddComponent<engine::Text>();
        stoneText = world->Create("StoneText", &canvas->transform())->AddComponent<engine::Text>();
        hud->woodText = woodText;
        hud->stoneText = stoneText;
        gm->playUI = hud;
    }
    ~PlayerScene() {
        world.reset();
        engine::Context::Get().Reset();
    }

    /// The character from its template, standing at `pos` facing +z, started and given its limits.
    game::PlayerControl* SpawnPlayer(Vec3 pos = Vec3(0, 0, 0)) {
        SceneObject* o = engine::Instantiate("Player/Player", pos, engine::Quat(1, 0, 0, 0));
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        player = o->GetComponent<game::PlayerControl>();
        world->Frame();
        player->InitValue(0);
        return player;
    }

    /// A template of the fixture assets at `pos`, facing +z, under `parent` when given.
    SceneObject* Spawn(const std::string& path, Vec3 pos, engine::Transform* parent = nullptr) {
        SceneObject* o = engine::Instantiate(path, pos, engine::Quat(1, 0, 0, 0), parent);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    /// A bare object standing at `pos`: a cutter, a receiver, a target.
    SceneObject* Marker(const std::string& name, Vec3 pos) {
        SceneObject* o = world->Create(name);
        o->transform().SetPosition(pos);
        return o;
    }

    /// The game phase, set after the manager's own start.
    void SetPhase(game::GamePhase p) { gm->gp = p; }
    void Joystick(float strength, Vec2 dir) {
        gm->m_fRockerValue = strength;
        gm->m_vRockerDirection = dir;
    }

    /// Floating numbers now on screen; ClearNumbers() takes them all back first.
    std::vector<Shown> Numbers() const {
        std::vector<game::NumberText*> all;
        world->loop().FindObjectsOfType(all);
        std::vector<Shown> out;
        for (game::NumberText* n : all)
            if (n->numtext) out.push_back({n->numtext->text, n->numtext->color});
        return out;
    }
    void ClearNumbers() {
        std::vector<game::NumberText*> all;
        world->loop().FindObjectsOfType(all);
        for (game::NumberText* n : all) {
            engine::Tweens::Kill(n->transform());
            game::ObjectPoolManager::instance().RemoveGameObject(game::G::NUMBER_POOL_NAME, &n->gameObject());
        }
    }

    game::ObjectPool* Pool(const std::string& name) const { return game::ObjectPoolManager::instance().FindPool(name); }
    /// Whether the pool holds `o` among its idle objects.
    bool Pooled(const std::string& pool, SceneObject* o) const {
        game::ObjectPool* p = Pool(pool);
        if (!p) return false;
        for (const auto& r : p->objQueue)
            if (r.Get() == o) return true;
        return false;
    }
    int PooledCount(const std::string& pool, SceneObject* o) const {
        game::ObjectPool* p = Pool(pool);
        int n = 0;
        if (p)
            for (const auto& r : p->objQueue) n += r.Get() == o;
        return n;
    }

    std::unique_ptr<engine::test::TestWorld> world;
    game::GameManager* gm = nullptr;
    game::GameScene* gs = nullptr;
    game::PlayUI* hud = nullptr;
    engine::Text* woodText = nullptr;
    engine::Text* stoneText = nullptr;
    engine::Camera* cam = nullptr;
    SceneObject* ground = nullptr;
    game::PlayerControl* player = nullptr;
};

}  // namespace playertest
