#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Component;
class MainLoop;
class SceneObject;
}
namespace game {
class TargetShip;
}

namespace app {

/// What a player sees of the level at a glance, read from the game's objects after a frame: the
/// figures of the HUD and where things stand on the ground. The bot plans from it.
struct ScenePicture {
    struct Thing {
        engine::Vec2 pos{0, 0};  ///< ground position (x, z)
        uintptr_t id = 0;        ///< tells objects apart while they live (never an order)
    };
    struct Enemy : Thing {
        int kind = 0;  ///< EnermyType
        int hp = 0;
        bool attacking = false;
        bool targetsPlayer = false;
    };
    struct Drop : Thing {
        int kind = 0;  ///< ItemType
    };
    struct Tower : Thing {
        int kind = 1;  ///< 1 arrow, else mortar
        bool built = false;
        int hp = 0, maxHp = 0;
        int needWood = 0, needStone = 0;  ///< still missing while it grows
        int fixWood = 0, fixStone = 0;    ///< carried pieces one repair takes
        float range = 0;
    };
    struct Beast : Thing {
        engine::Vec2 facing{0, 1};
        engine::Vec2 eye{0, 0};  ///< where its sight cone starts
        float viewRadius = 0, viewAngle = 0;  ///< degrees, whole cone
        bool chasing = false;  ///< it has seen the character (staring or running at it)
        bool held = false;
    };

    // HUD figures, as the state stream writes them.
    std::string scene;
    int phase = -1;
    int level = 0;
    int section = 0;
    int money = 0;
    bool won = false, lost = false;
    int wave = 0, waves = 0, kills = 0, enemies = 0, alive = 0, towersStanding = 0;
    bool hasPlayer = false;
    bool playerDead = false;
    int hp = 0, maxHp = 0, wood = 0, stone = 0, rage = 0;
    bool skill = false;
    engine::Vec2 player{0, 0};
    bool escaped = false;  ///< the ship has left with the character
    bool chooserShown = false;

    // The ground, filled by SampleScene(…, true).
    std::vector<Thing> trees, rocks, foundations;
    struct Net : Thing {
        bool armed = false;  ///< stepped on: the next beast to walk in is held
    };
    std::vector<Net> nets;  ///< trap nets free to catch a beast
    std::vector<Enemy> enemyList;
    std::vector<Drop> drops;
    std::vector<Tower> towers;
    std::vector<Beast> beasts;
    bool hasShip = false;
    engine::Vec2 ship{0, 0};
    int shipNeed = 0;  ///< wood the ship still lacks
};

/// Reads the game's state from its objects after a frame, for the --state stream and the bot.
class StateSampler {
public:
    nlohmann::json Sample(engine::MainLoop& loop);
    /// The HUD figures always; the ground too when `ground` (a walk over every object).
    void SampleScene(engine::MainLoop& loop, ScenePicture& out, bool ground);

private:
    enum class Kind : uint8_t { Unknown, None, Tree, Rock, Drop, Foundation, Tower, Enemy, Beast, Net };
    struct GroundEntry {
        engine::SceneObject* object;
        engine::Ref<engine::SceneObject> ref;  ///< tells whether `object` is still there
        // What the object is, by the component that makes it so; found again after its components or
        // its layer changed.
        Kind kind = Kind::Unknown;
        int layer = -1;
        uint64_t treeChanges = 0;  ///< the object's count of changes below it when the kind was found
        engine::Component* part = nullptr;
    };
    /// The objects on the layers the ground is made of, in scene order. Kept between samples: objects
    /// made since are added and removed ones dropped; made again when an older object changed layer.
    std::vector<GroundEntry>& GroundObjects(engine::MainLoop& loop);
    static void Classify(GroundEntry& g, int layer);

    const void* shipLevel_ = nullptr;
    engine::Ref<game::TargetShip> ship_;
    std::vector<GroundEntry> ground_;
    const engine::MainLoop* groundLoop_ = nullptr;
    uint64_t groundCreated_ = 0;
    size_t groundCount_ = 0;
    uint64_t groundLayers_ = 0;
};

}  // namespace app
