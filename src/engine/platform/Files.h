#pragma once
#include <string>
#include <string_view>

namespace engine {

/// The file-system questions the engine asks outside stored files: reading assets and fonts, finding
/// them by name, and where the user's data belongs. The browser build answers from the page's
/// preloaded files.
struct Files {
    /// The whole content of a file; false when it cannot be read.
    static bool ReadAll(const std::string& path, std::string& out);
    static bool IsFile(const std::string& path);
    static bool IsDirectory(const std::string& path);
    /// The file `relative` ("a/b/c.json") under `base`, each part matched without regard to case where no
    /// entry has the exact spelling; "" when there is none.
    static std::string FindIgnoringCase(const std::string& base, std::string_view relative);
    /// The folder part of `path` ("" when it has none).
    static std::string Parent(const std::string& path);
    /// The user's data folder: $XDG_DATA_HOME when absolute, else the home folder's .local/share.
    static std::string UserDataFolder();
};

}  // namespace engine
