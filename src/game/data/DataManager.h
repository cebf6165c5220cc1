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
        engine::Result<T> read = TryReadObject<T>(filename);
        if (!read) {
            engine::Log::Error("{}", read.error().Text());
            return T();
        }
        return std::move(*read);
    }

    /// Like ReadObject; the error names the resource, the position or the field.
    template <typename T>
    engine::Result<T> TryReadObject(const std::string& filename) {
        const engine::Result<std::string> text = engine::Resources::LoadText(filename);
        if (!text)
            return engine::LoadError{.message = "game data resource \"" + filename +
                                                "\" could not be read: " + text.error().Text()};
        const std::string file = engine::Resources::Find(filename, ".json");
        return ParseObject<T>(*text, file.empty() ? filename : file);
    }

    /// Parses JSON text into a T; the error says what was wrong and where.
    template <typename T>
    static engine::Result<T> ParseObject(const std::string& text, const std::string& fileName) {
        engine::Result<engine::Json> doc = engine::Resources::ParseJson(text, fileName);
        if (!doc) return std::move(doc).TakeErrors();
        T value;
        engine::Result<void> read = JsonRecordReader::ReadRecord(*doc, value);
        if (!read) return std::move(read).TakeError().At(fileName, {}, {});
        return value;
    }
};

}  // namespace game
