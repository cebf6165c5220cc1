/*
 * Answers questions about paths and reads whole files through the standard library, keeping no
 * state between calls. The two type checks take an error code instead of throwing, so a path that
 * cannot be examined counts as a no.
 */
#include "engine/platform/Files.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Folds ASCII letters only, whatever the locale; the other bytes, such as those of UTF-8 names,
// must match exactly.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

bool Files::ReadAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool Files::IsFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool Files::IsDirectory(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string Files::FindIgnoringCase(const std::string& base, std::string_view relative) {
    fs::path exact = fs::path(base) / std::string(relative);
    std::error_code ec;
    // When the spelling is right, this one check answers without listing a folder.
    if (fs::is_regular_file(exact, ec)) return exact.string();
    fs::path cur = base;
    std::string_view rest = relative;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string part(rest.substr(0, slash));
        fs::path next = cur / part;
        // Works one part at a time: for "Art/Logo.png" where the disk has "art", the first part is
        // missing, the listing yields "art", and "Logo.png" is then looked up inside it.
        if (!fs::exists(next, ec)) {
            bool found = false;
            if (fs::is_directory(cur, ec)) {
                const std::string want = Lower(part);
                for (const auto& entry : fs::directory_iterator(cur, ec)) {
                    if (Lower(entry.path().filename().string()) == want) {
                        next = entry.path();
                        found = true;
                        break;
                    }
                }
            }
            if (!found) return {};
        }
        cur = next;
        // Ends after the last part. Without this, npos + 1 would wrap to 0, rest would not shrink
        // and the same part would be looked up again.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return fs::is_regular_file(cur, ec) ? cur.string() : std::string();
}

std::string Files::Parent(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string Files::UserDataFolder() {
    // Relative values are to be ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    std::string base;
    // An empty HOME counts as unset; the password entry comes next, then the current folder.
    if (const char* home = std::getenv("HOME"); home && home[0]) {
        base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        base = pw->pw_dir;
    } else {
        base = ".";
    }
    return base + "/.local/share";
}

}  // namespace engine
