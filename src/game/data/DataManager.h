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
        std::string text, error;
        if (!engine::Resources::LoadText(filename, text, &error))
            return "game data resource \"" + filename + "\" could not be read: " + error;
        const std::string file = engine::Resources::Find(filename, ".json");
        return ParseObject(text, file.empty() ? filename : file, out);
    }

    /// Parses JSON text into a T; returns "" on success, else what was wrong and where.
    template <typename T>
    static std::string ParseObject(const std::string& text, const std::string& fileName, T& out) {
        engine::Json doc;
        std::string error;
        if (!engine::Resources::ParseJson(text, fileName, doc, error)) return error;
        T value;
        error = JsonRecordReader::ReadRecord(doc, value);
        if (!error.empty()) return fileName + ": " + error;
        out = std::move(value);
        return {};
    }
};

}  // namespace game
