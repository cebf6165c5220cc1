#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace app {

struct Screenshot {
    std::string file;
    double seconds = 0;
};

/// Everything the command line can set.
struct HostOptions {
    bool headless = false;
    int fps = 60;
    double seconds = 600;
    int64_t frames = -1;  ///< when set, wins over seconds
    bool timeLimitGiven = false;  ///< --seconds or --frames given: a window closes by itself then too
    uint64_t seed = 1;
    int width = 0, height = 0;  ///< 0: the default for the mode
    std::string scene = "Boot";
    std::string settingsFile;
    std::string assetsDir;
    std::string inputFile;
    std::string stateFile;
    std::string recordFile;
    // What a recording may fill in unless the command line gave it.
    bool seedGiven = false, fpsGiven = false, sceneGiven = false;
    int level = 0;  ///< --level: the stored level to play; 0 keeps the stored one (or a recording's)
    bool bot = false;
    bool nominalFrames = false;  ///< a window's frames each advance one 1/fps step, as headless ones do (replays)
    bool botPassive = false;
    /// With --bot: the first and last level to play (0: the stored level, and on until time is up).
    int levelFirst = 0, levelLast = 0;
    /// --report: the Markdown file to write (the JSON goes beside it) and the seeds per level.
    std::string reportFile;
    int seeds = 10;
    /// The bot ends the run at its first result (one game of a report).
    bool botStopAtResult = false;
    bool debug = false;  ///< --debug: the settings' test panel opens
    bool stats = false;  ///< --stats: frame-time figures at exit
    std::vector<Screenshot> screenshots;
    std::string logLevel = "info";
};

/// Exit codes of the host program.
enum ExitCode { kExitDone = 0, kExitScreenshot = 1, kExitUsage = 2, kExitAssets = 3 };

}  // namespace app
