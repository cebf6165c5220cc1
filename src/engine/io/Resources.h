#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/JsonFwd.h"
#include "engine/core/Result.h"

namespace engine {

struct JsonResource;  // engine/io/JsonResource.h

/// Assets by resource path: "Items/Wood" finds assets/resources/Items/Wood.json. Results are cached.
/// Paths match case-insensitively when no file has the exact spelling, as designers expect.
class Resources {
public:
    /// The assets folder (holding scenes/ and resources/).
    static void SetRoot(std::string assetsDir);
    static const std::string& Root();
    /// Picks a root: $TIMBERHOLD_ASSETS, ./assets, or the source tree's assets.
    static std::string DefaultRoot();

    /// Parsed JSON of assets/resources/<path>.json with the file it was read from, kept in the cache
    /// (a failure is kept too: it is not looked for again).
    static Result<const JsonResource&> LoadJson(std::string_view path);
    /// Raw text of a text resource (assets/resources/<path>.json or .txt).
    static Result<std::string> LoadText(std::string_view path);
    /// Full file path of assets/resources/<path><extension>, "" when there is none.
    static std::string Find(std::string_view path, std::string_view extension);
    /// Full path of a file under the assets root (e.g. "scenes/Boot.json"), "" when missing.
    static std::string FindAsset(std::string_view relative);
    static void ClearCache();

    // ---- helpers shared by loaders ----
    /// The whole file; the error is "<file>: cannot be read".
    static Result<std::string> ReadFile(const std::string& fullPath);
    /// Deepest nesting of arrays and objects any of our files may have.
    static constexpr int kMaxJsonDepth = 256;
    /// Parses JSON; the error names the file, line and column ("malformed JSON: <what>"). Never throws:
    /// numbers beyond a double and nesting deeper than kMaxJsonDepth are malformed too.
    static Result<Json> ParseJson(const std::string& text, const std::string& fileName);
    /// Whether `text` nests deeper than kMaxJsonDepth; `byte` is then the 1-based offset of the bracket.
    static bool NestingTooDeep(const std::string& text, std::size_t& byte);
    /// The number named by the library's overflow message, and its offset in `text` (npos if not found).
    static std::size_t OverflowingNumber(const std::string& text, const char* what, std::string& number);
    /// The 1-based line and column of a parse error's byte offset (nlohmann counts bytes; designers
    /// want lines).
    static void JsonErrorPlace(const std::string& text, std::size_t byte, std::size_t& line, std::size_t& column);
    /// nlohmann's message without its "[json.exception...] parse error at line L, column C: " prefix.
    static std::string JsonErrorReason(const char* what);
};

}  // namespace engine
