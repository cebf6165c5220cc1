/*
 * Gives a test its own directory for as long as the object lives, and turns file names into full
 * path strings inside it.
 */
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "timberhold-settings-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so the pattern must be a mutable string and holds
        // the real name afterwards.
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~TempDir() {
        // With an error_code, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};
