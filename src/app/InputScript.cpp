/*
 * Turns JSON-lines text into an ordered list of input actions, then plays that list back as finger
 * events. Parsing ends at the first line it rejects and returns an error carrying the file and
 * line number. Playback walks the list once, front to back, with one call before each frame:
 * fingers still held from earlier calls are moved or lifted first, then the actions that have come
 * due are started. Button presses and drags are turned into touches too, and they all leave
 * through one function, which hands them to a sink if one is set and otherwise to the engine's
 * input.
 */
#include "app/InputScript.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/io/Resources.h"

namespace app {
using engine::Input;
using engine::TouchPhase;
using engine::Vec2;
using Json = nlohmann::json;

namespace {
// An unknown name returns false and leaves out untouched, so a caller must check the result before
// using it. Both spellings of cancelled are read; the session recorder writes the one with two
// l's.
bool PhaseFromName(const std::string& n, TouchPhase& out) {
    if (n == "began") out = TouchPhase::Began;
    else if (n == "moved") out = TouchPhase::Moved;
    else if (n == "stationary") out = TouchPhase::Stationary;
    else if (n == "ended") out = TouchPhase::Ended;
    else if (n == "cancelled" || n == "canceled") out = TouchPhase::Canceled;
    else return false;
    return true;
}
}  // namespace

// Each line is parsed on its own, so an action cannot span two lines. Blank lines are skipped but
// still counted, which keeps the reported numbers equal to those in a text editor. Empty text
// gives an empty list, not an error.
engine::Result<std::vector<ScriptAction>> ParseInputScript(const std::string& text, const std::string& file) {
    std::vector<ScriptAction> out;
    size_t start = 0;
    int lineNo = 0;
    bool recording = false;
    // After a final newline start equals the text size; that extra pass sees an empty line and
    // breaks out.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        if (line.find_first_not_of(" \t\r") == std::string::npos) {
            if (end == text.size()) break;
            continue;
        }
        auto fail = [&](std::string what) {
            return engine::LoadError{.file = file, .line = lineNo, .message = std::move(what)};
        };
        engine::Result<Json> parsed = engine::Resources::ParseJson(line, file);
        if (!parsed) {
            // A recorded session that was killed mid-write leaves its last line cut short.
            if (recording && end == text.size()) break;
            // The parser counts lines within this one line; name the script's line instead.
            engine::LoadError perr = std::move(parsed).TakeError();
            if (perr.line == 1) perr.line = lineNo;
            return perr;
        }
        Json j = std::move(*parsed);
        if (!j.is_object()) {
            return fail(std::string("each line must be a JSON object"));
        }
        // A recording's first line and its frame times are for the host, not actions.
        if (lineNo == 1 && j.contains("record")) {
            recording = true;
            continue;
        }
        if (j.contains("dt") && !j.contains("touch")) continue;
        ScriptAction a;
        a.line = lineNo;
        if (!j.contains("t") || !j["t"].is_number() || j["t"].get<double>() < 0) {
            return fail(std::string("field \"t\" must be a game time in seconds (a number >= 0)"));
        }
        a.t = j["t"].get<double>();
        if (j.contains("f")) {
            if (!j["f"].is_number_integer() || j["f"].get<int64_t>() < 0) {
                return fail(std::string("field \"f\" must be a frame number (an integer >= 0)"));
            }
            a.frame = j["f"].get<int64_t>();
        }
        engine::LoadError bad;
        // Reads one required number. On failure the error waits in bad, which the caller then has
        // to return.
        auto num = [&](const char* key, double& v) {
            if (!j.contains(key) || !j[key].is_number()) {
                bad = fail(std::string("field \"") + key + "\" must be a number");
                return false;
            }
            v = j[key].get<double>();
            return true;
        };
        if (j.contains("press")) {
            // Only the dot is checked here. Whether a button is bound to the handler is not known
            // until the press is played.
            if (!j["press"].is_string() || j["press"].get<std::string>().find('.') == std::string::npos) {
                return fail(std::string("field \"press\" must name a handler such as \"GameManager.GameStart\""));
            }
            a.kind = ScriptAction::Kind::Press;
            a.handler = j["press"].get<std::string>();
            if (j.contains("arg")) {
                if (!j["arg"].is_number_integer()) {
                    return fail(std::string("field \"arg\" must be an integer"));
                }
                a.hasArg = true;
                a.arg = j["arg"].get<int>();
            }
        } else if (j.contains("touch")) {
            TouchPhase p;
            if (!j["touch"].is_string() || !PhaseFromName(j["touch"].get<std::string>(), p)) {
                return fail(std::string("field \"touch\" must be began, moved, stationary, ended or cancelled"));
            }
            a.kind = ScriptAction::Kind::Touch;
            a.phase = j["touch"].get<std::string>();
            double x, y;
            if (!num("x", x) || !num("y", y)) return bad;
            a.point = Vec2(static_cast<float>(x), static_cast<float>(y));
            if (j.contains("finger")) {
                if (!j["finger"].is_number_integer()) {
                    return fail(std::string("field \"finger\" must be an integer"));
                }
                a.finger = j["finger"].get<int>();
            }
        } else if (j.contains("drag")) {
            const Json& d = j["drag"];
            if (!d.is_array() || d.size() != 2 || !d[0].is_number() || !d[1].is_number()) {
                return fail(std::string("field \"drag\" must be an offset [dx, dy] in pixels"));
            }
            a.kind = ScriptAction::Kind::Drag;
            a.offset = Vec2(d[0].get<float>(), d[1].get<float>());
            double dur;
            if (!num("for", dur)) return bad;
            if (dur < 0) {
                return fail(std::string("field \"for\" must be >= 0"));
            }
            a.duration = dur;
        } else if (j.contains("quit")) {
            a.kind = ScriptAction::Kind::Quit;
        } else {
            return fail(std::string("a line needs one of \"press\", \"touch\", \"drag\" or \"quit\""));
        }
        // Equal frames are fine, since one frame can hold several touches. A previous line without
        // "f" counts as frame -1, so it never trips this check.
        if (!out.empty() && a.frame >= 0 && out.back().frame > a.frame) {
            return fail(std::string("field \"f\" goes back (" + std::to_string(a.frame) + " after " +
                    std::to_string(out.back().frame) + ")"));
        }
        // Playback stops at the first action that is not yet due, so an earlier time listed after
        // a later one would be held back by it.
        if (!out.empty() && a.t < out.back().t) {
            return fail(std::string("field \"t\" goes back in time (" + std::to_string(a.t) + " after " +
                    std::to_string(out.back().t) + ")"));
        }
        out.push_back(a);
        if (end == text.size()) break;
    }
    return out;
}

// The reader's own error is replaced by a fixed message, so a caller sees the same text whatever
// made the read fail.
engine::Result<std::vector<ScriptAction>> LoadInputScript(const std::string& file) {
    const engine::Result<std::string> text = engine::Resources::ReadFile(file);
    if (!text) return engine::LoadError{.file = file, .message = "input script cannot be read"};
    return ParseInputScript(*text, file);
}

ScriptPlayer::ScriptPlayer(std::vector<ScriptAction> actions, Vec2 screenSize, ButtonFinder finder)
    : actions_(std::move(actions)), finder_(std::move(finder)), screen_(screenSize) {}

// The button is looked up when the press is due, not when the script loads, so it has to be active
// at that moment. If none is found, the problem is logged and kept, no finger goes down and the
// script carries on.
void ScriptPlayer::Press(const ScriptAction& a) {
    Vec2 centre;
    if (!finder_ || !finder_(a.handler, a.hasArg, a.arg, centre)) {
        const std::string msg = "input script line " + std::to_string(a.line) + ": no active button bound to " +
                                a.handler + (a.hasArg ? " with argument " + std::to_string(a.arg) : "");
        engine::Log::Warning("{}", msg);
        problems_.push_back(msg);
        return;
    }
    // Presses and drags draw from the same rising counter, which starts at 10, so they do not
    // collide with each other or with a scripted touch on the default finger 0.
    pressFinger_ = nextFinger_++;
    Inject(pressFinger_, TouchPhase::Began, centre);
    pressCentre_ = centre;
}

void ScriptPlayer::Inject(int finger, TouchPhase phase, Vec2 position) {
    if (sink_) sink_(finger, phase, position);
    else Input::InjectTouch(finger, phase, position);
}

bool ScriptPlayer::Before(double now, int64_t frame) {
    // A press lifts one frame after it went down, like a quick tap.
    if (pressFinger_ >= 0 && !pressJustDown_) {
        Inject(pressFinger_, TouchPhase::Ended, pressCentre_);
        pressFinger_ = -1;
    }
    // The flag makes the finger outlast the next call: a press put down in call 5 is kept in call
    // 6, which only clears the flag, and is lifted in call 7.
    pressJustDown_ = false;
    // This runs before new drags are added, so a drag's Began and Moved fall in different calls.
    // With a hold time of 0, Moved and Ended go out together in the call after Began.
    for (auto it = drags_.begin(); it != drags_.end();) {
        if (!it->moved) {
            Inject(it->finger, TouchPhase::Moved, it->end);
            it->moved = true;
        }
        if (now + 1e-9 >= it->liftAt) {
            Inject(it->finger, TouchPhase::Ended, it->end);
            it = drags_.erase(it);
        } else {
            ++it;
        }
    }
    // The small tolerance keeps a time that rounding left just under its mark from slipping to the
    // next frame. Without a frame number on both sides, the time decides.
    auto due = [&](const ScriptAction& a) {
        // Recorded lines carry their frame: game time can stand still over several frames.
        return a.frame >= 0 && frame >= 0 ? a.frame <= frame : a.t <= now + 1e-9;
    };
    while (next_ < actions_.size() && due(actions_[next_])) {
        const ScriptAction& a = actions_[next_++];
        switch (a.kind) {
            // Anything listed after the quit is left unplayed in this call, even if it is due.
            case ScriptAction::Kind::Quit: return false;
            case ScriptAction::Kind::Press:
                Press(a);
                pressJustDown_ = pressFinger_ >= 0;
                break;
            case ScriptAction::Kind::Touch: {
                TouchPhase p;
                // The result can be ignored for parsed scripts, because the parser has already
                // refused unknown phase names.
                PhaseFromName(a.phase, p);
                Inject(a.finger, p, a.point);
                break;
            }
            case ScriptAction::Kind::Drag: {
                const Vec2 centre = screen_ * 0.5f;
                // The hold counts from this call's time, not from the action's own "t". On an 800
                // by 600 screen, offset [0,150] with "for" 3 started at 2.0 goes from (400,300) to
                // (400,450) and lifts in the first call at 5.0 or later.
                ActiveDrag d{nextFinger_++, centre, centre + a.offset, now + a.duration, false};
                Inject(d.finger, TouchPhase::Began, centre);
                drags_.push_back(d);
                break;
            }
        }
    }
    return true;
}

}  // namespace app
