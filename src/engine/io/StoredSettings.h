#pragma once
#include <map>
#include <string>
#include <variant>

namespace engine {

/// Int, float and string values by key, kept in one JSON file (a flat object). Saving writes a temporary
/// file, syncs it and renames it over the old one, so a crash leaves the old or the new file intact.
/// A damaged file is set aside under a new name, reported with its path, and the values start empty.
class StoredSettings {
public:
    /// The process-wide store used by the game.
    static StoredSettings& Get();

    /// Opens (and reads) the file at `path`; "" means the default
    /// $XDG_DATA_HOME/timberhold/settings.json (or ~/.local/share/timberhold/settings.json).
    /// Returns false when the file was damaged (it was set aside and the store is empty).
    bool Open(const std::string& path = "");
    const std::string& path() const { return path_; }
    static std::string DefaultPath();

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);
    bool Has(const std::string& key) const;
    void Delete(const std::string& key);
    void DeleteAll();
    /// Flushes to the file. Returns false (and logs the path and reason) when writing failed.
    bool Save();
    /// Whether values changed since the last Save().
    bool dirty() const { return dirty_; }
    /// Forgets every value and the file (tests).
    void ResetForTests();

private:
    using Value = std::variant<int, float, std::string>;
    std::map<std::string, Value> values_;
    std::string path_;
    bool dirty_ = false;
};

}  // namespace engine
