// timberhold: the game's host program (desktop window or headless).
#include <CLI/CLI.hpp>

#include <cstdio>

#include "app/BotReport.h"
#include "app/Host.h"
#include "app/HostOptions.h"

// Fills HostOptions from the command line, checks it, then hands over to one of two runners. Any
// bad argument ends with the usage exit code before a game starts.
int main(int argc, char** argv) {
    app::HostOptions o;
    CLI::App cli{"Timberhold"};
    cli.add_flag("--headless", o.headless, "run without a window");
    // The returned option pointer is kept because its count later tells a value that was typed
    // from a default, even when the two are equal.
    auto* fps = cli.add_option("--fps", o.fps, "frames per second (a window paces itself to it)")->check(CLI::Range(1, 1000));
    // Read as text: the library's own range message prints the largest double in full.
    std::string secondsText, framesText;
    auto* seconds = cli.add_option("--seconds", secondsText, "game seconds to run (a number above 0)");
    auto* frames = cli.add_option("--frames", framesText, "frames to run (a whole number above 0)");
    auto* seed = cli.add_option("--seed", o.seed, "random seed");
    std::string size;
    cli.add_option("--size", size, "window or picture size WxH");
    auto* scene = cli.add_option("--scene", o.scene, "scene of assets/scenes to start in");
    cli.add_option("--settings", o.settingsFile, "stored settings file");
    cli.add_option("--level", o.level, "level to play (a replay takes its recording's)")->check(CLI::PositiveNumber);
    cli.add_option("--assets", o.assetsDir, "assets folder");
    cli.add_option("--input", o.inputFile, "input script (JSON lines), a recording too");
    cli.add_option("--record", o.recordFile, "write every input and frame time to FILE, to replay with --input");
    std::string botArg, levels;
    // The value is optional: a bare --bot still counts as given and leaves botArg empty.
    auto* bot = cli.add_option("--bot", botArg, "let the built-in bot play; \"passive\" builds nothing")->expected(0, 1);
    auto* report = cli.add_option("--report", o.reportFile, "with --bot: play levels and seeds, write FILE (Markdown) and its JSON");
    cli.add_option("--levels", levels, "with --bot: levels A-B to play");
    auto* seeds = cli.add_option("--seeds", o.seeds, "with --report: seeds per level")->check(CLI::Range(1, 1000));
    cli.add_flag("--debug", o.debug, "let the settings' Tests button open the test panel (it hands out money)");
    cli.add_flag("--stats", o.stats, "print frame-time figures at exit (FIGURE name value lines)");
    cli.add_option("--state", o.stateFile, "write the state stream to FILE or - for stdout");
    std::vector<std::string> shots;
    cli.add_option("--screenshot", shots, "FILE@SECONDS: write a PNG at that game time (repeatable)");
    cli.add_option("--log-level", o.logLevel, "debug, info, warning, error or off");
    try {
        // Help arrives as an exception too, and its type derives from ParseError. It must be
        // caught first, or asking for help would be reported as a usage error.
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "timberhold: %s (see --help)\n", e.what());
        return app::kExitUsage;
    }
    std::string error;
    // The text is parsed only when the option was given, so an absent --seconds leaves the default
    // alone instead of failing on empty text.
    if (seconds->count() > 0 && !app::ParseSeconds(secondsText, o.seconds, error)) {
        std::fprintf(stderr, "timberhold: %s\n", error.c_str());
        return app::kExitUsage;
    }
    if (frames->count() > 0 && !app::ParseFrames(framesText, o.frames, error)) {
        std::fprintf(stderr, "timberhold: %s\n", error.c_str());
        return app::kExitUsage;
    }
    // Checked up front, so an unusable script is reported as a usage error rather than in the
    // middle of a run.
    if (!o.inputFile.empty() && !app::CheckInputFile(o.inputFile, error)) {
        std::fprintf(stderr, "timberhold: %s\n", error.c_str());
        return app::kExitUsage;
    }
    // These flags record what the user chose, so that a replayed recording can supply the rest
    // without overriding a choice. Either limit, seconds or frames, counts as a time limit.
    o.timeLimitGiven = seconds->count() > 0 || frames->count() > 0;
    o.seedGiven = seed->count() > 0;
    o.fpsGiven = fps->count() > 0;
    o.sceneGiven = scene->count() > 0;
    o.bot = bot->count() > 0;
    // "full" is accepted and acts like a bare --bot, since only "passive" sets botPassive.
    if (o.bot && !botArg.empty() && botArg != "passive" && botArg != "full") {
        std::fprintf(stderr, "timberhold: --bot takes \"passive\" or nothing, got \"%s\"\n", botArg.c_str());
        return app::kExitUsage;
    }
    o.botPassive = botArg == "passive";
    // Has to come after o.bot is set above. It looks at counts because seeds has a default that
    // would not show whether the user gave it.
    if ((report->count() > 0 || !levels.empty() || seeds->count() > 0) && !o.bot) {
        std::fprintf(stderr, "timberhold: --report, --levels and --seeds go with --bot\n");
        return app::kExitUsage;
    }
    if (!app::ParseLevelRange(levels, o.levelFirst, o.levelLast, error)) {
        std::fprintf(stderr, "timberhold: %s\n", error.c_str());
        return app::kExitUsage;
    }
    // Evaluation stops at the first failure, so error describes the size problem when both are
    // wrong.
    if (!app::ParseSize(size, o.width, o.height, error) || !app::ParseScreenshots(shots, o.screenshots, error)) {
        std::fprintf(stderr, "timberhold: %s\n", error.c_str());
        return app::kExitUsage;
    }
    // A report file selects the run over levels and seeds in place of a single session; either
    // runner's result becomes the exit code.
    if (!o.reportFile.empty()) return app::RunBotReport(o);
    return app::RunHost(o);
}
