#pragma once
#include <map>
#include <string_view>
#include <set>
#include <string>
#include <variant>

#include "engine/core/Result.h"

namespace engine {

/// Int, float and string values by key, kept in one JSON file (a flat object). Saving writes a temporary
/// file, syncs it and renames it over the old one, so a crash leaves the old or the new file intact.
/// A file that is not a JSON object is set aside under a new name, reported with its path, and the
/// values start empty. A key holding something else than an int, float or string is reported and
/// reads as the default; its value stays in the file until that key is set or deleted.
/// Until Open() the store lives in memory only and Save() writes nothing.
class StoredSettings {
public:
    /// The process-wide store used by the game. Its unsaved values are flushed at a clean exit.
    static StoredSettings& Get();

    /// Opens (and reads) the file at `path`; "" means the default
    /// $XDG_DATA_HOME/timberhold/settings.json (or ~/.local/share/timberhold/settings.json).
    /// Fails when the file was damaged (it was set aside and the store is empty; the error says what
    /// was wrong and where) or could not be read (then Save() refuses to replace it until it reads
    /// again). Either way the problem is logged too.
    Result<void> Open(const std::string& path = "");
    const std::string& path() const { return path_; }
    static std::string DefaultPath();

    /// A value of another type than asked reads as the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    /// NaN and infinities have no JSON form: they are refused with a warning.
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool Has(const std::string& key) const;
    void Delete(const std::string& key);
    void DeleteAll();
    /// Flushes to the file. Fails (and logs the path and reason) when writing failed.
    Result<void> Save();
    /// Whether values changed since the last Save().
    bool dirty() const { return dirty_; }
    /// Forgets every value and the file (tests).
    void ResetForTests();

private:
    using Value = std::variant<int, float, std::string>;
    enum class ReadResult { Ok, Missing, Damaged, Failed };

    /// `problem` says what was wrong when the file was damaged or could not be read.
    ReadResult ReadInto(std::map<std::string, Value>& out, std::map<std::string, std::string>& foreign,
                        LoadError& problem);
    void Changed(const std::string& key);

    std::map<std::string, Value> values_;
    // Keys read from the file whose values we cannot hold, as JSON text, written back unchanged.
    std::map<std::string, std::string> foreign_;
    std::string path_;
    bool dirty_ = false;
    // The file exists but could not be read: keep what it holds until it can be merged.
    bool unread_ = false;
    bool clearedWhileUnread_ = false;
    std::set<std::string> touchedWhileUnread_;
    std::string text_;  ///< the file's text, kept between saves for its storage
};

}  // namespace engine
