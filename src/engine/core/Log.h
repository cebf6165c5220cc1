#pragma once
#include <fmt/format.h>

#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

/// Levelled log to stderr and optionally a file. The game's own debug lines go out at Debug.
class Log {
public:
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    /// Also append every line to this file ("" closes it).
    static void SetFile(const std::string& path);
    static bool ParseLevel(std::string_view text, LogLevel& out);
    static void Write(LogLevel level, std::string_view message);
    /// Number of lines written at Warning or above since start; tests use it to see a warning happened.
    static int WarningCount();
    static int ErrorCount();
    /// The last line written at Warning or above.
    static std::string LastProblem();

    template <typename... Args>
    static void Debug(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Debug) Write(LogLevel::Debug, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Info(fmt::format_string<Args...> f, Args&&... args) {
        if (Level() <= LogLevel::Info) Write(LogLevel::Info, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Warning(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Warning, fmt::format(f, std::forward<Args>(args)...));
    }
    template <typename... Args>
    static void Error(fmt::format_string<Args...> f, Args&&... args) {
        Write(LogLevel::Error, fmt::format(f, std::forward<Args>(args)...));
    }
};

}  // namespace engine
