/*
 * Finds asset files below a root folder and loads them as text or as parsed JSON. LoadJson runs
 * Find, ReadFile and ParseJson and caches the outcome by path; LoadText reads its file again on
 * each call. The parsing helpers turn the JSON library's exceptions into a LoadError with file,
 * line and column where the place is known. Root and cache share one Context part. The reference
 * LoadJson returns points into the cache, so it must not be used after ClearCache or SetRoot.
 */
#include "engine/io/Resources.h"

#include "SourceDir.h"
#include "engine/core/Context.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/JsonResource.h"
#include "engine/platform/Files.h"

#include <algorithm>
#include <cstdlib>
#include <map>

namespace engine {
namespace {
// Holds either a resource or, while `ok` is false, the error that stopped the load.
struct Cached {
    bool ok = false;
    JsonResource resource;
    LoadError error;
};
struct ResourceState {
    std::string root;
    // A map keeps its nodes in place as it grows, so references handed out earlier survive later
    // loads.
    std::map<std::string, Cached, std::less<>> cache;
};
std::map<std::string, Cached, std::less<>>& Cache() { return Context::Get().Part<ResourceState>().cache; }
std::string& RootSlot() { return Context::Get().Part<ResourceState>().root; }

}  // namespace

void Resources::SetRoot(std::string assetsDir) {
    RootSlot() = std::move(assetsDir);
    // Cached entries came from the old root and would otherwise still be served.
    ClearCache();
}

const std::string& Resources::Root() {
    std::string& root = RootSlot();
    // An empty root means none is chosen yet. The default is worked out once and kept, so a later
    // change of the environment or working directory has no effect; setting "" brings back this
    // choice.
    if (root.empty()) root = DefaultRoot();
    return root;
}

std::string Resources::DefaultRoot() {
    // A non-empty environment variable wins over the working directory, and that over the source
    // tree known at build time.
    if (const char* env = std::getenv("TIMBERHOLD_ASSETS"); env && *env) return env;
    if (Files::IsDirectory("assets/resources")) return "assets";
#ifdef TIMBERHOLD_SOURCE_DIR
    return std::string(TIMBERHOLD_SOURCE_DIR) + "/assets";
#else
    return "assets";
#endif
}

// The extension carries its own dot: "a/b" with ".json" looks for "resources/a/b.json". Callers
// take an empty result as not found.
std::string Resources::Find(std::string_view path, std::string_view extension) {
    std::string rel = "resources/";
    rel.append(path);
    rel.append(extension);
    return Files::FindIgnoringCase(Root(), rel);
}

std::string Resources::FindAsset(std::string_view relative) {
    return Files::FindIgnoringCase(Root(), relative);
}

Result<std::string> Resources::ReadFile(const std::string& fullPath) {
    std::string text;
    if (!Files::ReadAll(fullPath, text)) return LoadError{.file = fullPath, .message = "cannot be read"};
    return text;
}

void Resources::JsonErrorPlace(const std::string& text, std::size_t byte, std::size_t& line, std::size_t& column) {
    // `byte` counts from 1, with 0 treated as the start of the text. It is clamped because an
    // error at the end of input may point past the last character.
    const std::size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    column = end - lineStart + 1;
}

std::string Resources::JsonErrorReason(const char* what) {
    std::string text = what;
    // The reason itself holds ": " too ("...; last read: 'x'"), so cut after the column, not the first colon.
    const std::size_t at = text.find("column ");
    if (at != std::string::npos) {
        const std::size_t colon = text.find(": ", at);
        if (colon != std::string::npos) return text.substr(colon + 2);
    }
    return text;
}

// Scans the raw text without recursion, before the parser sees it. `byte` is set, counting from 1,
// only when the result is true.
bool Resources::NestingTooDeep(const std::string& text, std::size_t& byte) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string and brackets after it are
            // still ignored.
            if (ch == '\\') ++i;
            else if (ch == '"') inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            // Exactly kMaxJsonDepth open levels pass; the next opening bracket fails.
            if (++depth > kMaxJsonDepth) {
                byte = i + 1;
                return true;
            }
        } else if (ch == ']' || ch == '}') {
            // A stray closing bracket can take this below zero; the parser then rejects the text
            // at that bracket.
            --depth;
        }
    }
    return false;
}

Result<Json> Resources::ParseJson(const std::string& text, const std::string& fileName) {
    auto at = [&](std::size_t byte, std::string message) {
        size_t line = 1, col = 1;
        JsonErrorPlace(text, byte, line, col);
        return LoadError{.file = fileName,
                         .line = static_cast<int>(line),
                         .column = static_cast<int>(col),
                         .message = std::move(message)};
    };
    // Copying, printing and freeing a value recurse once per level: a hostile file must not reach them.
    std::size_t deepAt = 0;
    if (NestingTooDeep(text, deepAt))
        return at(deepAt, "malformed JSON: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        return at(e.byte, "malformed JSON: " + JsonErrorReason(e.what()));
    } catch (const Json::out_of_range& e) {
        // A number beyond a double ("1e309"); the library names the number but not its place.
        std::string number;
        const std::size_t place = OverflowingNumber(text, e.what(), number);
        std::string message = "malformed JSON: number " + number + " is out of range";
        if (place == std::string::npos) return LoadError{.file = fileName, .message = std::move(message)};
        return at(place + 1, std::move(message));
    } catch (const Json::exception& e) {
        // Must stay the last handler: it catches the base class of the two above.
        return LoadError{.file = fileName, .message = "malformed JSON: " + JsonErrorReason(e.what())};
    }
}

// Takes the number from between the first two single quotes of the library's message and returns
// its offset in the text, counting from 0, which is why the caller adds 1. Without a quoted number
// it sets "?" and returns npos.
std::size_t Resources::OverflowingNumber(const std::string& text, const char* what, std::string& number) {
    const std::string reason = what;
    const std::size_t q = reason.find('\'');
    const std::size_t q2 = q == std::string::npos ? q : reason.find('\'', q + 1);
    number = q2 == std::string::npos ? std::string("?") : reason.substr(q + 1, q2 - q - 1);
    if (q2 == std::string::npos || number.empty()) return std::string::npos;
    constexpr std::string_view before = " \t\r\n:,[";
    constexpr std::string_view after = " \t\r\n,]}";
    // Accepts a match only as a whole token: a search for 1e309 passes over 21e309, because the
    // character before the match is a digit.
    for (std::size_t at = text.find(number); at != std::string::npos; at = text.find(number, at + 1)) {
        const std::size_t end = at + number.size();
        if ((at == 0 || before.find(text[at - 1]) != std::string_view::npos) &&
            (end >= text.size() || after.find(text[end]) != std::string_view::npos))
            return at;
    }
    return std::string::npos;
}

Result<const JsonResource&> Resources::LoadJson(std::string_view path) {
    auto& cache = Cache();
    auto it = cache.find(path);
    if (it == cache.end()) {
        // Failures are cached as well, so a missing or malformed file gives the same error,
        // without another disk access, until the cache is cleared.
        Cached c;
        c.resource.file = Find(path, ".json");
        // Refers into `c`, so it may be used only before `c` is moved into the cache.
        const std::string& file = c.resource.file;
        if (file.empty()) {
            c.error = {.file = Root() + "/resources/" + std::string(path) + ".json", .message = "resource not found"};
        } else if (Result<std::string> text = ReadFile(file); !text) {
            c.error = text.error();
        } else if (Result<Json> doc = ParseJson(*text, file); !doc) {
            c.error = doc.error();
        } else {
            c.resource.json = std::move(*doc);
            c.ok = true;
        }
        it = cache.emplace(std::string(path), std::move(c)).first;
    }
    if (!it->second.ok) return it->second.error;
    return it->second.resource;
}

Result<std::string> Resources::LoadText(std::string_view path) {
    // Tries .json, then .txt, then the path as given, which lets a caller write the extension
    // itself.
    std::string file = Find(path, ".json");
    if (file.empty()) file = Find(path, ".txt");
    if (file.empty()) file = Find(path, "");
    if (file.empty())
        return LoadError{.file = Root() + "/resources/" + std::string(path), .message = "text resource not found"};
    return ReadFile(file);
}

void Resources::ClearCache() { Cache().clear(); }

}  // namespace engine
