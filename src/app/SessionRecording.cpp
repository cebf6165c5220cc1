/*
 * Writes a play session to a JSON-lines file and reads back what a replay needs to repeat it. The
 * file starts with a header holding the starting conditions, followed for each frame by a line
 * with its duration and then the touches that belong to it. While recording, touches go to the
 * engine at once but wait in a queue until the frame call gives them a number, so the header has
 * to be written first and the frame call has to follow its touches. On reading, the code here
 * takes the header and the frame durations, while the touch lines are left to the input script
 * parser.
 */
#include "app/SessionRecording.h"

#include <fmt/format.h>

#include "engine/io/Resources.h"
#include "engine/io/StoredSettings.h"

namespace app {
using engine::Input;
using engine::PointerEvent;
using engine::TouchPhase;
using engine::Vec2;
using Json = nlohmann::json;

namespace {

// The names must stay ones that the input script parser accepts, or a recording could not be
// replayed. The last return covers a value outside the enum.
const char* PhaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Stationary: return "stationary";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Canceled: return "cancelled";
    }
    return "cancelled";
}

// A float written as the double it widens to reads back to the very same float, which a replay
// needs bit for bit.
std::string Exact(float v) { return fmt::format("{}", static_cast<double>(v)); }

}  // namespace

// Clears out first, so nothing from an earlier read remains. Text without a header line is not an
// error: it returns true with present left as the default, and the caller can treat the file as a
// plain script.
bool ReadRecordedSession(const std::string& text, const std::string& file, RecordedSession& out, std::string& error) {
    out = RecordedSession{};
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNo;
        // Only the recording's own lines matter here; the input script reader judges the rest.
        const bool header = line.find("\"record\"") != std::string::npos;
        // A plain text search picks the candidate lines, so touch lines are skipped without the
        // cost of parsing them.
        const bool frame = line.find("\"dt\"") != std::string::npos;
        if (!header && !frame) continue;
        Json j = Json::parse(line, nullptr, false);
        // A session killed mid-write leaves a cut last line: the frames before it still replay.
        if (j.is_discarded() || !j.is_object()) {
            // The last line counts as such with or without its newline. A broken frame line
            // further up is passed over here, but the gap it leaves makes the next frame line fail
            // the numbering check below.
            if (end >= text.size() - 1) break;
            continue;
        }
        const std::string where = file + ":" + std::to_string(lineNo);
        if (j.contains("record")) {
            if (lineNo != 1) {
                error = where + ": a recording's first line can only be the first line";
                return false;
            }
            out.present = true;
            // A missing key keeps the field's default and counts as success; only a value of the
            // wrong type fails. The number is converted to the type of the variable passed in.
            auto getInt = [&](const char* key, auto& v) {
                if (!j.contains(key)) return true;
                if (!j[key].is_number_integer()) {
                    error = where + ": field \"" + key + "\" must be an integer";
                    return false;
                }
                v = j[key].get<std::decay_t<decltype(v)>>();
                return true;
            };
            if (!getInt("seed", out.seed) || !getInt("fps", out.fps) || !getInt("level", out.level)) return false;
            if (j.contains("size")) {
                const Json& s = j["size"];
                if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer()) {
                    error = where + ": field \"size\" must be [width, height]";
                    return false;
                }
                out.width = s[0].get<int>();
                out.height = s[1].get<int>();
            }
            if (j.contains("frames")) {
                if (!j["frames"].is_string() || (j["frames"] != "fixed" && j["frames"] != "variable")) {
                    error = where + ": field \"frames\" must be \"fixed\" or \"variable\"";
                    return false;
                }
                out.variableFps = j["frames"] == "variable";
            }
            if (j.contains("scene")) {
                if (!j["scene"].is_string()) {
                    error = where + ": field \"scene\" must be a scene name";
                    return false;
                }
                out.scene = j["scene"].get<std::string>();
            }
            if (j.contains("settings")) {
                if (!j["settings"].is_object()) {
                    error = where + ": field \"settings\" must be an object";
                    return false;
                }
                out.settings = j["settings"];
            }
            continue;
        }
        // Indexing a missing "dt" yields null, which is not a number, so a line without that key
        // is refused here as well.
        if (!j.contains("f") || !j["f"].is_number_integer() || j["f"].get<int64_t>() < 0 || !j["dt"].is_number() ||
            j["dt"].get<double>() < 0) {
            error = where + ": a frame line needs \"f\" (frame number) and \"dt\" (seconds >= 0)";
            return false;
        }
        const auto f = static_cast<size_t>(j["f"].get<int64_t>());
        // A frame's number doubles as its index in frameTimes, so numbers must run from 0 without
        // gaps or repeats. After frames 0 and 1 the size is 2, so a line with "f" 3 is refused
        // with "frame 3 follows frame 1".
        if (f != out.frameTimes.size()) {
            error = where + ": frame " + std::to_string(f) + " follows frame " +
                    std::to_string(static_cast<int64_t>(out.frameTimes.size()) - 1);
            return false;
        }
        out.frameTimes.push_back(static_cast<float>(j["dt"].get<double>()));
        // The size is present only on frames where it changed, so each entry keeps the frame
        // number from which it applies.
        if (j.contains("size") && j["size"].is_array() && j["size"].size() == 2)
            out.sizes.push_back({static_cast<int64_t>(f), j["size"][0].get<int>(), j["size"][1].get<int>()});
    }
    return true;
}

// Values given on the command line win over the recorded ones. Width and height are taken as a
// pair, judged by the width alone. The recorded level and settings are not applied here.
void ApplyRecordedSession(const RecordedSession& rec, HostOptions& o) {
    if (!rec.present) return;
    if (!o.seedGiven) o.seed = rec.seed;
    if (o.width <= 0 && rec.width > 0) {
        o.width = rec.width;
        o.height = rec.height;
    }
    if (!o.fpsGiven) o.fps = rec.fps;
    if (!o.sceneGiven) o.scene = rec.scene;
    // The replay ends where the recording does, a killed one included.
    if (!o.timeLimitGiven && !rec.frameTimes.empty()) o.frames = static_cast<int64_t>(rec.frameTimes.size());
}

// Whole numbers are tested first because is_number is true for them too, and they would otherwise
// be stored as floats. A float such as 1.0 keeps its decimal point in the JSON, so it comes back
// as a float. Booleans, nulls and nested values are dropped.
void SeedStoredSettings(const RecordedSession& rec) {
    engine::StoredSettings& s = engine::StoredSettings::Get();
    for (auto it = rec.settings.begin(); it != rec.settings.end(); ++it) {
        if (it->is_number_integer()) s.SetInt(it.key(), it->get<int>());
        else if (it->is_number()) s.SetFloat(it.key(), it->get<float>());
        else if (it->is_string()) s.SetString(it.key(), it->get<std::string>());
    }
}

// Reads the settings file itself, so the snapshot holds what has been written to disk. No path, an
// unreadable file or text that is not a JSON object all give an empty object, which the header can
// still store.
Json StoredSettingsSnapshot() {
    const std::string& path = engine::StoredSettings::Get().path();
    if (path.empty()) return Json::object();
    const engine::Result<std::string> text = engine::Resources::ReadFile(path);
    if (!text) return Json::object();
    Json j = Json::parse(*text, nullptr, false);
    return j.is_object() ? j : Json::object();
}

SessionRecorder::~SessionRecorder() {
    if (out_) std::fclose(out_);
}

// An existing file of that name is emptied. If opening fails, out_ stays null and the writing
// methods do nothing.
bool SessionRecorder::Open(const std::string& file, std::string& error) {
    out_ = std::fopen(file.c_str(), "w");
    if (!out_) {
        error = file + ": cannot open the recording for writing";
        return false;
    }
    return true;
}

void SessionRecorder::WriteHeader(const RecordedSession& h) {
    if (!out_) return;
    // The first line names what it is before anything else.
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // The ordered JSON type keeps keys in the order they are set here; the plain one would sort
    // them by name.
    j["record"] = 1;
    j["seed"] = h.seed;
    j["size"] = {h.width, h.height};
    j["fps"] = h.fps;
    j["frames"] = h.variableFps ? "variable" : "fixed";
    j["scene"] = h.scene;
    j["level"] = h.level;
    j["settings"] = h.settings;
    const std::string text = j.dump() + "\n";
    std::fwrite(text.data(), 1, text.size(), out_);
    std::fflush(out_);
    // Remembering the header's size lets the first frame leave out "size" unless the window has
    // changed since.
    lastWidth_ = h.width;
    lastHeight_ = h.height;
}

// The touch reaches the engine whether or not a file is open, so input can always be routed
// through here.
void SessionRecorder::Touch(int finger, TouchPhase phase, Vec2 position) {
    Input::InjectTouch(finger, phase, position);
    if (out_) pending_.push_back({finger, phase, position});
}

void SessionRecorder::Frame(int64_t frame, double time, float delta, int width, int height) {
    if (!out_) return;
    const std::string t = fmt::format("{}", time);
    std::string text = fmt::format("{{\"t\":{},\"f\":{},\"dt\":{}", t, frame, Exact(delta));
    if (width != lastWidth_ || height != lastHeight_) {
        text += fmt::format(",\"size\":[{},{}]", width, height);
        lastWidth_ = width;
        lastHeight_ = height;
    }
    text += "}\n";
    // Queued touches get this frame's number and time, not the moment they arrived, so a replay
    // injects them before the same frame.
    for (const Pending& p : pending_)
        text += fmt::format("{{\"t\":{},\"f\":{},\"touch\":\"{}\",\"finger\":{},\"x\":{},\"y\":{}}}\n", t, frame,
                            PhaseName(p.phase), p.finger, Exact(p.position.x), Exact(p.position.y));
    pending_.clear();
    std::fwrite(text.data(), 1, text.size(), out_);
    // Flushing after each frame means a killed run loses little more than the frame being written.
    std::fflush(out_);
}

// The returned function keeps a pointer to this recorder, so the recorder must outlive it.
engine::PointerEventSink SessionRecorder::WindowSink() {
    return [this](const PointerEvent& e) {
        switch (e.kind) {
            case PointerEvent::Kind::MouseDown:
                // Mouse input becomes one finger: a second press while it is held, a release
                // without a press and moves with the button up are all ignored, so each Began is
                // followed by at most one Ended.
                if (e.finger != 0 || mouseDown_) return;
                mouseDown_ = true;
                Touch(kMouseFinger, TouchPhase::Began, e.position);
                return;
            case PointerEvent::Kind::MouseMove:
                if (mouseDown_) Touch(kMouseFinger, TouchPhase::Moved, e.position);
                return;
            case PointerEvent::Kind::MouseUp:
                if (e.finger != 0 || !mouseDown_) return;
                mouseDown_ = false;
                Touch(kMouseFinger, TouchPhase::Ended, e.position);
                return;
            case PointerEvent::Kind::FingerDown: Touch(e.finger, TouchPhase::Began, e.position); return;
            case PointerEvent::Kind::FingerMove: Touch(e.finger, TouchPhase::Moved, e.position); return;
            case PointerEvent::Kind::FingerUp: Touch(e.finger, TouchPhase::Ended, e.position); return;
            case PointerEvent::Kind::FingerCancel: Touch(e.finger, TouchPhase::Canceled, e.position); return;
        }
    };
}

}  // namespace app
