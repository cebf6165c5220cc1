#pragma once
#include <string>

namespace engine {

/// Where the small files the game keeps live (stored settings, analytics lines): files on the desktop,
/// the browser's local storage in the page. Names are file paths; the page uses them as keys.
class Storage {
public:
    enum class ReadStatus { Ok, Missing, Failed };
    virtual ~Storage() = default;

    /// The whole content of `name`; on Failed `error` says why.
    virtual ReadStatus Read(const std::string& name, std::string& out, std::string& error) = 0;
    /// Replaces the content whole: after a crash `name` holds the old or the new text, never a mix.
    /// On failure `error` says what failed and the old content stays.
    virtual bool Replace(const std::string& name, const std::string& text, std::string& error) = 0;
    /// Adds a line at the end (logs); false with `error` set when it could not be written.
    virtual bool Append(const std::string& name, const std::string& line, std::string& error) = 0;
    /// Moves a damaged `name` out of the way under a new name, which it returns; "" when that failed.
    virtual std::string SetAside(const std::string& name) = 0;

    /// The storage in use: files, unless the platform installed another.
    static Storage& Current();
    /// Installs a storage that outlives its use; nullptr returns to files.
    static void Install(Storage* storage);
};

}  // namespace engine
