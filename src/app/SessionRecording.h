#pragma once
// A played session written down as an input script that replays it exactly:
//   {"record":1,"seed":1,"size":[450,800],"fps":60,"frames":"variable","scene":"Boot","level":1,"settings":{...}}
//   {"t":0,"f":0,"dt":0.0166667}                       one line per frame, its unscaled frame time
//   {"t":1.25,"f":75,"touch":"began","finger":1000,"x":210,"y":388}
// Lines are written and flushed frame by frame, so a killed session still leaves a usable script.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/HostOptions.h"
#include "engine/input/Input.h"
#include "engine/platform/PointerEvent.h"

namespace app {

/// What a recording's first line and frame lines say about the session.
struct RecordedSession {
    bool present = false;  ///< the script starts with a recording's first line
    uint64_t seed = 1;
    int width = 0, height = 0;
    int fps = 60;
    bool variableFps = false;
    std::string scene = "Boot";
    int level = 0;  ///< 0 when the first line names none
    nlohmann::json settings = nlohmann::json::object();  ///< stored settings as the session started
    std::vector<float> frameTimes;                       ///< unscaled time of each frame, by frame
    struct SizeChange {
        int64_t frame;
        int width, height;
    };
    std::vector<SizeChange> sizes;  ///< the window was resized before these frames
};

/// Reads the recording parts of an input script (nothing when it is a hand-written script).
bool ReadRecordedSession(const std::string& text, const std::string& file, RecordedSession& out, std::string& error);

/// Takes from the recording what the command line did not give.
void ApplyRecordedSession(const RecordedSession& rec, HostOptions& o);

/// Puts the recorded settings into the in-memory store, so a replay never touches a player's file.
void SeedStoredSettings(const RecordedSession& rec);

/// Stored settings as they are in their file now, for a recording's first line.
nlohmann::json StoredSettingsSnapshot();

/// Writes what the game receives, frame by frame.
class SessionRecorder {
public:
    ~SessionRecorder();
    bool Open(const std::string& file, std::string& error);
    bool open() const { return out_ != nullptr; }
    void WriteHeader(const RecordedSession& header);

    /// Hands a finger event to the game, keeping it for the coming frame's lines when recording.
    void Touch(int finger, engine::TouchPhase phase, engine::Vec2 position);
    /// Writes the coming frame: its frame time and the events it will see. Call just before the frame.
    void Frame(int64_t frame, double time, float delta, int width, int height);

    /// A window's pointer events with the left mouse button acting as a finger, so a desktop session
    /// plays like a phone and replays from touches alone.
    engine::PointerEventSink WindowSink();

private:
    struct Pending {
        int finger;
        engine::TouchPhase phase;
        engine::Vec2 position;
    };
    std::FILE* out_ = nullptr;
    std::vector<Pending> pending_;
    int lastWidth_ = 0, lastHeight_ = 0;
    bool mouseDown_ = false;
};

/// The finger id a window gives the left mouse button.
constexpr int kMouseFinger = 1000;

}  // namespace app
