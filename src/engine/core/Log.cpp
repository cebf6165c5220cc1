/*
 * Counts warnings and errors, remembers the latest of either, and prints lines at or above the
 * current level to stderr and an optional file. All of it goes through Write, which shares its
 * state with the setters and getters here.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {
namespace {
LogLevel g_level = LogLevel::Info;
std::FILE* g_file = nullptr;
int g_warnings = 0;
int g_errors = 0;
std::string g_lastProblem;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        default: return "";
    }
}
}  // namespace

void Log::SetLevel(LogLevel level) { g_level = level; }
LogLevel Log::Level() { return g_level; }

void Log::SetFile(const std::string& path) {
    if (g_file) std::fclose(g_file);
    // Append mode keeps what the file already holds. If opening fails, g_file is null and lines go
    // to stderr only.
    g_file = path.empty() ? nullptr : std::fopen(path.c_str(), "a");
}

// Matches exact lower-case names; on false, out is left untouched.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    if (text == "debug") out = LogLevel::Debug;
    else if (text == "info") out = LogLevel::Info;
    else if (text == "warning") out = LogLevel::Warning;
    else if (text == "error") out = LogLevel::Error;
    else if (text == "off") out = LogLevel::Off;
    else return false;
    return true;
}

void Log::Write(LogLevel level, std::string_view message) {
    // Runs before the level filter, so at Off an error prints nothing (3 < 4) but still raises
    // g_errors and becomes the last problem.
    if (level >= LogLevel::Warning) {
        (level == LogLevel::Error ? g_errors : g_warnings)++;
        g_lastProblem.assign(message);
    }
    if (level < g_level) return;
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
    if (g_file) {
        std::fprintf(g_file, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
        std::fflush(g_file);
    }
}

int Log::WarningCount() { return g_warnings; }
int Log::ErrorCount() { return g_errors; }
std::string Log::LastProblem() { return g_lastProblem; }

}  // namespace engine
