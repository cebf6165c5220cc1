/*
 * Plays a range of levels with the built-in player, once per level and seed, and writes the
 * outcomes as a table and as JSON. Each game is a separate HostRun on its own temporary settings
 * file, which carries the level number in. The run is stepped to its end, its result is copied
 * into a row, and the run is torn down before the next begins. Rows stay in memory until the last
 * game ends, so an early return leaves no report.
 */
#include "app/BotReport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/Host.h"
#include "engine/core/Context.h"
#include "engine/core/Time.h"

#if defined(__linux__)
#include <unistd.h>
#endif

namespace app {

bool ParseLevelRange(const std::string& text, int& first, int& last, std::string& error) {
    first = last = 0;
    if (text.empty()) return true;
    int a = 0, b = 0;
    char extra = 0;
    // The trailing %c catches text after a full range: "3-7x" reads three items and is refused.
    // "3-" reads one, and the dash test tells it from a plain "3", which becomes 3-3.
    const int n = std::sscanf(text.c_str(), "%d-%d%c", &a, &b, &extra);
    if (n == 1 && text.find('-') == std::string::npos) b = a;
    if (!((n == 2) || (n == 1 && text.find('-') == std::string::npos)) || a < 1 || b < a || b > 100000) {
        error = "--levels must be A-B (or one level) with 1 <= A <= B, got \"" + text + "\"";
        return false;
    }
    first = a;
    last = b;
    return true;
}

std::string ReportJsonPath(const std::string& markdownFile) {
    std::filesystem::path p(markdownFile);
    p.replace_extension(".json");
    // A report already named r.json would be overwritten by its own JSON, so that goes to
    // r.json.json.
    if (p.string() == markdownFile) p += ".json";
    return p.string();
}

long ResidentKilobytes() {
#if defined(__linux__)
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(in >> pages >> resident)) return 0;
    // The second field of statm counts pages; with 4096-byte pages, 1000 of them give 4000 kB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
#else
    return 0;
#endif
}

std::string BotGameLine(const BotGame& g, uint64_t seed) {
    std::string how = g.result == "win" ? " by " + g.ending : "";
    return fmt::format("bot: level {} seed {}: {}{} at {:.1f} s, hp {}, towers {} built {} lost, wood {}, stone {}, "
                       "kills {}, rss {} kB",
                       g.level, seed, g.result, how, g.gameTime, g.hpLeft, g.towersBuilt, g.towersLost,
                       g.woodGathered, g.stoneGathered, g.kills, ResidentKilobytes());
}

namespace {

struct Row {
    int level;
    uint64_t seed;
    BotGame game;
};

nlohmann::json RowJson(const Row& r) {
    const BotGame& g = r.game;
    return {{"level", r.level},
            {"seed", r.seed},
            {"result", g.result},
            {"game_time", std::round(g.gameTime * 10.0) / 10.0},
            {"health_left", g.hpLeft},
            {"health_lowest", g.hpLowest},
            {"towers_built", g.towersBuilt},
            {"towers_lost", g.towersLost},
            {"wood_gathered", g.woodGathered},
            {"stone_gathered", g.stoneGathered},
            {"kills", g.kills},
            {"ending", g.ending}};
}

// Writes to a temporary name beside the target and renames it over, so a failed write leaves an
// existing file as it was. The inner block closes the stream before the rename.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    return !ec;
}

}  // namespace

int RunBotReport(const HostOptions& o) {
    const int first = o.levelFirst > 0 ? o.levelFirst : 1;
    const int last = o.levelLast > 0 ? o.levelLast : first;
    const std::string mode = o.botPassive ? "passive" : "full";
    std::vector<Row> rows;
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
#if defined(__linux__)
    // The process id keeps two reports running at once from sharing settings files.
    const std::string tag = std::to_string(::getpid());
#else
    const std::string tag = "0";
#endif
    for (int level = first; level <= last; ++level) {
        for (int i = 0; i < o.seeds; ++i) {
            const uint64_t seed = static_cast<uint64_t>(i + 1);
            // Every game starts as a new player at that level: nothing bought, nothing carried over.
            const std::string settings = (dir / fmt::format("timberhold-report-{}-{}-{}.json", tag, level, seed)).string();
            if (!WriteFile(settings, fmt::format("{{\"Level\": {}}}\n", level))) {
                std::fprintf(stderr, "timberhold: %s: cannot write a settings file for the report\n", settings.c_str());
                return kExitUsage;
            }
            HostOptions g = o;
            g.headless = true;
            g.seed = seed;
            g.seedGiven = true;
            g.settingsFile = settings;
            g.botStopAtResult = true;
            // With the range and level cleared, Start keeps the level stored in the settings file
            // instead of setting one.
            g.levelFirst = g.levelLast = 0;
            g.level = 0;
            g.reportFile.clear();
            g.stateFile.clear();
            g.recordFile.clear();
            g.screenshots.clear();
            // Without a frame count, Start derives the length from the seconds: 900 s at 60 fps is
            // 54000 frames, after which an undecided game ends.
            g.frames = -1;
            if (!o.timeLimitGiven) g.seconds = 900;
            g.timeLimitGiven = true;
            // The progress lines are the report's voice; the game's own notes would drown them.
            if (g.logLevel == "info") g.logLevel = "error";
            Row row{level, seed, {}};
            {
                // The block destroys the run before the shared context is reset for the next game.
                HostRun run(g);
                if (const int code = run.Start(); code != kExitDone) return code;
                while (run.Step()) {
                }
                const Bot* bot = run.bot();
                // A game cut off by the time limit has no entry in games(), so its state so far is
                // reported.
                row.game = bot && !bot->games().empty() ? bot->games().front() : bot->Current(engine::Time::time);
                row.game.level = level;
                run.Finish();
            }
            engine::Context::Get().Reset();
            std::error_code ec;
            // Finish saves the settings back to this file, so it can go only after the run; a
            // failed removal is ignored.
            std::filesystem::remove(settings, ec);
            std::fprintf(stderr, "%s\n", BotGameLine(row.game, seed).c_str());
            rows.push_back(row);
        }
    }

    std::ostringstream md;
    md << "| level | seed | result | game time (s) | health left | lowest health | towers built | towers lost | "
          "wood gathered | stone gathered | kills | escape or kills |\n";
    md << "|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---|\n";
    nlohmann::json games = nlohmann::json::array();
    for (const Row& r : rows) {
        const BotGame& g = r.game;
        // Rounded the same way as in RowJson, so both files show the same time: 83.37 becomes
        // 83.4.
        md << fmt::format("| {} | {} | {} | {:.1f} | {} | {} | {} | {} | {} | {} | {} | {} |\n", r.level, r.seed,
                          g.result, std::round(g.gameTime * 10.0) / 10.0, g.hpLeft, g.hpLowest, g.towersBuilt,
                          g.towersLost, g.woodGathered, g.stoneGathered, g.kills, g.ending.empty() ? "-" : g.ending);
        games.push_back(RowJson(r));
    }
    std::ostringstream head;
    head << "# Bot report (" << mode << " bot, levels " << first << "-" << last << ", " << o.seeds
         << " seeds)\n\n";
    for (int level = first; level <= last; ++level) {
        int wins = 0, n = 0;
        for (const Row& r : rows)
            if (r.level == level) {
                ++n;
                wins += r.game.result == "win" ? 1 : 0;
            }
        head << "- level " << level << ": " << wins << "/" << n << " won\n";
    }
    head << "\n";
    // The inner {first, last} becomes an array because it starts with a number, while the pairs
    // around it make an object.
    const nlohmann::json doc = {{"bot", mode}, {"levels", {first, last}}, {"seeds", o.seeds}, {"games", games}};
    const std::string jsonPath = ReportJsonPath(o.reportFile);
    // The JSON is written only once the Markdown has succeeded.
    if (!WriteFile(o.reportFile, head.str() + md.str()) || !WriteFile(jsonPath, doc.dump(2) + "\n")) {
        std::fprintf(stderr, "timberhold: %s: cannot write the report\n", o.reportFile.c_str());
        return kExitUsage;
    }
    return kExitDone;
}

}  // namespace app
