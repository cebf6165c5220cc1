#pragma once
// The built-in player: it looks at the level the way the state stream reads it and plays through the
// touches a person makes, a drag for the joystick and taps on the buttons it can see.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/StateSampler.h"
#include "engine/core/Math.h"
#include "engine/input/Input.h"

namespace engine {
class MainLoop;
}

namespace app {

enum class BotMode {
    Full,    ///< gathers, fights, builds and repairs towers, takes the ship
    Passive  ///< gathers and fights, builds nothing
};

/// One level as the bot played it.
struct BotGame {
    int level = 0;
    std::string result;  ///< "win", "loss" or "unfinished"
    double gameTime = 0;  ///< from the level's start to its result
    int hpLeft = 0;
    int hpLowest = 0;  ///< the least health the character had while the level was played
    int towersBuilt = 0, towersLost = 0;
    int woodGathered = 0, stoneGathered = 0;
    int kills = 0;
    std::string ending;  ///< a win: "escape" (the ship) or "kills"
};

class Bot {
public:
    using TouchSink = std::function<void(int finger, engine::TouchPhase phase, engine::Vec2 position)>;
    /// Finds the screen centre of a visible button bound to a handler (and argument).
    using ButtonFinder = std::function<bool(const std::string& handler, bool hasArg, int arg, engine::Vec2& centre)>;

    Bot(BotMode mode, engine::Vec2 screen, ButtonFinder finder, TouchSink sink);

    /// Touches for the coming frame, from what the last frame showed.
    void Before(double now);
    /// Looks at the level after a frame.
    void After(engine::MainLoop& loop, double now);

    /// Levels with a result, in order of play.
    const std::vector<BotGame>& games() const { return games_; }
    /// When set, the bot stops at the first result instead of pressing next or retry.
    void StopAtResult(bool stop) { stopAtResult_ = stop; }
    bool stopped() const { return stopped_; }
    /// Called once for each level that reaches its result.
    void OnGame(std::function<void(const BotGame&)> f) { onGame_ = std::move(f); }
    /// The game so far (the current level).
    BotGame Current(double now) const;
    void SetScreen(engine::Vec2 screen) { screen_ = screen; }

private:
    enum class Task { None, Gather, Collect, Fight, Retreat, Build, Repair, Ship, Heal, Dodge };
    void Think(double now);
    void StartLevel(double now);
    void Finish(bool won, double now);
    void MoveTo(engine::Vec2 target, float reach, double now);
    void Stand();
    void Tap(engine::Vec2 point);
    void Inject(engine::TouchPhase phase, engine::Vec2 p);
    bool FindButton(const std::string& handler, bool hasArg, int arg, engine::Vec2& centre) const;
    bool PlanGather(double now);
    bool PlanBuild(double now);
    bool PlanFight(double now);
    bool PlanBeasts(double now);
    /// `p` lies in a beast's sight cone, widened by `margin` metres.
    bool InSight(engine::Vec2 p, float margin) const;
    engine::Vec2 Avoid(engine::Vec2 dir, engine::Vec2 target) const;
    engine::Vec2 JoystickOrigin() const;
    bool Blocked(uintptr_t id) const;
    /// The passive bot keeps its work away from the ship.
    bool NearShip(engine::Vec2 p) const;

    BotMode mode_;
    engine::Vec2 screen_;
    ButtonFinder finder_;
    TouchSink sink_;
    StateSampler sampler_;
    ScenePicture pic_;
    bool havePicture_ = false;

    // Touch state: one finger, as a person plays.
    int finger_ = 100;
    bool down_ = false;
    bool tapping_ = false;   // the finger is down on a button and lifts next frame
    engine::Vec2 tapPoint_{0, 0};
    bool wantDown_ = false;  // the joystick should be held
    engine::Vec2 stick_{0, 0};  // wanted offset from the origin, pixels
    engine::Vec2 lastStick_{0, 0};
    bool pendingTap_ = false;
    engine::Vec2 pendingTapPoint_{0, 0};

    // Plan.
    Task task_ = Task::None;
    uintptr_t targetId_ = 0;
    engine::Vec2 target_{0, 0};
    double nextThink_ = 0;
    double lastPress_ = -10;
    double resultSeen_ = -1;
    engine::Vec2 progressFrom_{0, 0};
    double progressAt_ = 0;
    double detourUntil_ = -1;
    float detourSide_ = 1;
    uintptr_t buildFoundation_ = 0;
    double taskSince_ = 0;
    double gainAt_ = 0;
    int carriedBefore_ = 0;
    // Leading a beast to a net: which one, since when, and when the character was last hit.
    uintptr_t lureBeast_ = 0;
    double lureSince_ = 0;
    double lureGiveUpUntil_ = -1;
    int hpBefore_ = 0;
    double hurtAt_ = -10;
    std::vector<std::pair<uintptr_t, double>> blocked_;  // targets left alone until a time

    // Level bookkeeping.
    const void* levelObj_ = nullptr;
    int sceneLoads_ = -1;
    double levelStart_ = 0;
    bool started_ = false;
    bool decided_ = false;
    BotGame game_;
    int lastWood_ = 0, lastStone_ = 0;
    int standing_ = 0;
    bool escapedSeen_ = false;
    std::vector<BotGame> games_;
    std::function<void(const BotGame&)> onGame_;
    bool stopAtResult_ = false;
    bool stopped_ = false;
    int frame_ = 0;
    bool trace_ = false;  // TIMBERHOLD_BOT_TRACE: each change of plan on standard error
};

}  // namespace app
