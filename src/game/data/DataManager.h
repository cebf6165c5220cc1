#pragma once
#include <string>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "game/data/JsonRecord.h"

namespace game {

/// Reads records from the game's JSON text resources.
class DataManager {
public:
    static DataManager& GetInstance();

    /// The text resource `filename` parsed into a new T; a default T (and a logged error) when it is
    /// missing or malformed.
    template <typename T>
    T ReadObject(const std::string& filename) {
        T result;
        std::string error = TryReadObject(filename, result);
        if (!error.empty()) engine::Log::Error("{}", error);
        return result;
    }

    /// Like ReadObject; returns "" on success, else a message naming the resource, the position or the field.
    /// `out` is only changed on success.
    template <typename T>
    std::string TryReadObject(const std::string& filename, T& out) {
        const engine::Result<std::string> text = engine::Resources::LoadText(filename);
        if (!text) return "game data resource \"" + filename + "\" could not be read: " + text.error().Text();
        const std::string file = engine::Resources::Find(filename, ".json");
        return ParseObject(*text, file.empty() ? filename : file, out);
    }

    /// Parses JSON text into a T; returns "" on success, else what was wrong and where.
    template <typename T>
    static std::string ParseObject(const std::string& text, const std::string& fileName, T& out) {
        const engine::Result<engine::Json> doc = engine::Resources::ParseJson(text, fileName);
        if (!doc) return doc.error().Text();
        T value;
        const std::string error = JsonRecordReader::ReadRecord(*doc, value);
        if (!error.empty()) return fileName + ": " + error;
        out = std::move(value);
        return {};
    }
};

}  // namespace game
