#pragma once
// A small play scene for beasts, traps and crows on the shipped templates: the game manager (for the
// phase), the pools, a camera, flat ground with a path-finding grid, and the character.
#include "SourceDir.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/io/StoredSettings.h"
#include "engine/nav/DestinationSetter.h"
#include "engine/nav/NavGridArea.h"
#include "engine/nav/PathAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "game/beasts/BeastBase.h"
#include "game/flow/G.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameScene.h"
#include "game/player/PlayerControl.h"
#include "game/pools/ObjectPoolManager.h"
#include "support/TestWorld.h"

namespace beasttest {

using engine::SceneObject;
using engine::Vec3;

class BeastScene {
public:
    explicit BeastScene(uint64_t seed = 1) {
        engine::Context::Get().Reset();
        engine::Resources::SetRoot(std::string(TIMBERHOLD_SOURCE_DIR) + "/assets");
        world = std::make_unique<engine::test::TestWorld>(60, seed);
        gm = world->Create("GameManager")->AddComponent<game::GameManager>();
        auto* gs = world->Create("GameScene")->AddComponent<game::GameScene>();
        gs->levels.emplace_back(world->Create("Level1", nullptr, false));
        SceneObject* camObj = world->Create("Main Camera");
        camObj->SetTag("MainCamera");
        camObj->AddComponent<engine::Camera>();
        ground = world->Create("Ground");
        ground->SetTag("Terrain");
        ground->SetLayer(engine::LayerMask::NameToLayer("Terrain"));
        ground->transform().SetPosition(Vec3(0, -0.5f, 0));
        ground->AddComponent<engine::BoxCollider>()->size = Vec3(60, 1, 60);
        auto* area = world->Create("PathGraph")->AddComponent<engine::NavGridArea>();
        area->width = 80;
        area->depth = 80;
        area->cellSize = 0.5f;
        area->obstacleLayers = engine::LayerMask::GetMask({"Obstacle"});
        world->Frame();
        gm->gp = game::GamePhase::Play;
    }
    ~BeastScene() {
        world.reset();
        engine::Context::Get().Reset();
    }

    /// The character at `pos`, facing +z, started.
    game::PlayerControl* SpawnPlayer(Vec3 pos) {
        SceneObject* o = engine::Instantiate("Player/Player", pos, engine::Quat(1, 0, 0, 0));
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        player = o->GetComponent<game::PlayerControl>();
        world->Frame();
        player->InitValue(0);
        return player;
    }
    void MovePlayer(Vec3 pos) {
        player->transform().SetPosition(pos);
        engine::Physics::SyncTransforms();
    }

    /// A bare object standing at `pos`: a route point, a trap point.
    SceneObject* Marker(const std::string& name, Vec3 pos, engine::Transform* parent = nullptr) {
        SceneObject* o = world->Create(name, parent);
        o->transform().SetPosition(pos);
        return o;
    }

    /// The shipped beast at `pos`, facing `yaw` degrees, on the route `points` (world positions).
    game::BeastBase* SpawnBeast(Vec3 pos, const std::vector<Vec3>& points, float yaw = 0) {
        SceneObject* o = engine::Instantiate("Beasts/beast01", pos, engine::QuatFromEuler(Vec3(0, yaw, 0)));
        EXPECT_NE(o, nullptr);
        if (!o) return nullptr;
        auto* beast = o->GetComponent<game::BeastBase>();
        std::vector<engine::Ref<engine::Transform>> route;
        for (size_t i = 0; i < points.size(); ++i)
            route.emplace_back(&Marker("P" + std::to_string(i), points[i])->transform());
        beast->SetTargetList(route);
        world->Frame();
        return beast;
    }

    /// The transform the beast's path agent is now sent to.
    static engine::Transform* Destination(game::BeastBase* b) {
        engine::DestinationSetter* s = b->aI.Get();
        return s ? s->target.Get() : nullptr;
    }
    static float Speed(game::BeastBase* b) { return b->aiPath ? b->aiPath->maxSpeed : -1; }

    std::unique_ptr<engine::test::TestWorld> world;
    game::GameManager* gm = nullptr;
    SceneObject* ground = nullptr;
    game::PlayerControl* player = nullptr;
};

}  // namespace beasttest
