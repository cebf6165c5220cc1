#pragma once
// Scripted input for headless runs: JSON lines, each with a game time "t" and one action:
//   {"t":1,"press":"GameManager.GameStart"}          click the centre of the active button bound to it
//   {"t":1,"press":"GameManager.TowerBtnChoose","arg":2}
//   {"t":2,"touch":"began","x":375,"y":400}          also moved, stationary, ended, cancelled;
//                                                    "finger" picks the finger (default 0)
//   "f" on any line: due at that frame instead of by "t" (recordings, which also add host-only lines)
//   {"t":2,"drag":[0,150],"for":3}                   press at the centre, move by the offset, hold, lift
//   {"t":60,"quit":true}
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Result.h"
#include "engine/input/Input.h"

namespace app {

struct ScriptAction {
    enum class Kind { Press, Touch, Drag, Quit } kind = Kind::Quit;
    double t = 0;
    int line = 0;
    int64_t frame = -1;  ///< due at this frame when set (recordings)
    int finger = 0;      // touch
    std::string handler;
    bool hasArg = false;
    int arg = 0;
    std::string phase;  // touch
    engine::Vec2 point{0, 0};
    engine::Vec2 offset{0, 0};  // drag
    double duration = 0;        // drag
};

/// Reads a script; the error names the file, the line and the field.
engine::Result<std::vector<ScriptAction>> LoadInputScript(const std::string& file);
engine::Result<std::vector<ScriptAction>> ParseInputScript(const std::string& text, const std::string& file);

/// Finds the screen centre of the active button bound to a handler (with an argument, if given).
using ButtonFinder = std::function<bool(const std::string& handler, bool hasArg, int arg, engine::Vec2& centre)>;

/// Plays a script against the engine's input, frame by frame.
class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptAction> actions, engine::Vec2 screenSize, ButtonFinder finder);
    /// Injects whatever is due at game time `now`, frame `frame` (call before the frame). Returns false
    /// at a quit.
    bool Before(double now, int64_t frame = -1);
    /// Where finger events go instead of straight into engine::Input (a session recorder).
    using TouchSink = std::function<void(int finger, engine::TouchPhase phase, engine::Vec2 position)>;
    void SetTouchSink(TouchSink sink) { sink_ = std::move(sink); }
    /// A press whose button could not be found is reported once here.
    const std::vector<std::string>& problems() const { return problems_; }

private:
    struct ActiveDrag {
        int finger;
        engine::Vec2 start;
        engine::Vec2 end;
        double liftAt;
        bool moved;
    };
    void Press(const ScriptAction& a);
    void Inject(int finger, engine::TouchPhase phase, engine::Vec2 position);
    TouchSink sink_;
    std::vector<ScriptAction> actions_;
    ButtonFinder finder_;
    size_t next_ = 0;
    engine::Vec2 screen_;
    std::vector<ActiveDrag> drags_;
    int nextFinger_ = 10;
    int pressFinger_ = -1;  // a press lifts on the following frame
    bool pressJustDown_ = false;
    engine::Vec2 pressCentre_{0, 0};
    std::vector<std::string> problems_;
};

}  // namespace app
