#pragma once
#include <string>
#include <string_view>

namespace engine {

/// Asset problems met while the game runs. A broken asset the game cannot go on without (a scene, a
/// template, the game data, an animator controller) is fatal: the host ends the run with its message.
/// A missing material or sound has a stand-in; it is reported once by name.
class AssetErrors {
public:
    /// Logs a fatal problem; the first one is also kept for the host to end the run with.
    static void Fatal(const std::string& message);
    static bool HasFatal();
    /// The first fatal problem, "" when there is none.
    static const std::string& FirstFatal();
    /// Logs `message` as an error the first time `key` is seen; false when it was said before.
    static bool ReportOnce(std::string_view key, const std::string& message);
    /// Forgets everything (tests, a fresh run).
    static void Reset();
};

}  // namespace engine
