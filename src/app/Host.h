#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/HostOptions.h"

namespace engine {
class Platform;
}

namespace app {

class Bot;

/// One run of the game, driven a frame at a time: the desktop calls Step in a loop, the browser once
/// per animation frame.
class HostRun {
public:
    explicit HostRun(const HostOptions& options);
    ~HostRun();
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    /// Opens everything and loads the first scene; kExitDone when the run can go on, else the exit code.
    int Start();
    /// Runs one frame; false once the run is over (time up, quit, window closed, failed screenshot).
    bool Step();
    /// Stores the settings and returns the exit code.
    int Finish();
    /// The window or page the run draws to (none before Start).
    engine::Platform* platform() const;
    /// The game's state as the --state stream samples it, whole, as JSON (the browser test reads it).
    std::string SampleState();
    /// The next frame counts as one nominal frame, however long the pause before it (a hidden tab).
    void ResetClock();
    /// The built-in player of a --bot run, else none.
    const Bot* bot() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// Runs the game as the options say and returns the process exit code.
int RunHost(const HostOptions& options);

bool ParseSize(const std::string& text, int& width, int& height, std::string& error);
bool ParseScreenshots(const std::vector<std::string>& shotArgs, std::vector<Screenshot>& out, std::string& error);
/// --seconds: a finite number above 0.
bool ParseSeconds(const std::string& text, double& seconds, std::string& error);
/// --frames: a whole number above 0.
bool ParseFrames(const std::string& text, int64_t& frames, std::string& error);
/// --input: a file that can be read (a folder would be an empty script).
bool CheckInputFile(const std::string& path, std::string& error);

}  // namespace app
