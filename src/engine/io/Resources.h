#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/JsonFwd.h"

namespace engine {

/// Assets by resource path: "Items/Wood" finds assets/resources/Items/Wood.json. Results are cached.
/// Paths match case-insensitively when no file has the exact spelling, as designers expect.
class Resources {
public:
    /// The assets folder (holding scenes/ and resources/).
    static void SetRoot(std::string assetsDir);
    static const std::string& Root();
    /// Picks a root: $TIMBERHOLD_ASSETS, ./assets, or the source tree's assets.
    static std::string DefaultRoot();

    /// Parsed JSON of assets/resources/<path>.json, or nullptr with `error` naming the file and position.
    static const Json* LoadJson(std::string_view path, std::string* error = nullptr);
    /// The same, also naming the file it was read from (kept with the cached document).
    static const Json* LoadJson(std::string_view path, std::string* error, const std::string** file);
    /// Raw text of a text resource (assets/resources/<path>.json or .txt); false with `error` when missing.
    static bool LoadText(std::string_view path, std::string& out, std::string* error = nullptr);
    /// Full file path of assets/resources/<path><extension>, "" when there is none.
    static std::string Find(std::string_view path, std::string_view extension);
    /// Full path of a file under the assets root (e.g. "scenes/Boot.json"), "" when missing.
    static std::string FindAsset(std::string_view relative);
    static void ClearCache();

    // ---- helpers shared by loaders ----
    static bool ReadFile(const std::string& fullPath, std::string& out);
    /// Parses JSON; on failure `error` is "<file>:<line>:<column>: <what>".
    static bool ParseJson(const std::string& text, const std::string& fileName, Json& out, std::string& error);
    /// The 1-based line and column of a parse error's byte offset (nlohmann counts bytes; designers
    /// want lines).
    static void JsonErrorPlace(const std::string& text, std::size_t byte, std::size_t& line, std::size_t& column);
    /// nlohmann's message without its "[json.exception...] parse error at line L, column C: " prefix.
    static std::string JsonErrorReason(const char* what);
};

}  // namespace engine
