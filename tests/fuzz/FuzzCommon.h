// Shared by the fuzz targets: quiet logs, the shipped assets as the resource root, and JSON parsed
// the way the game reads its files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/io/Resources.h"

namespace fuzz {

inline void Init() {
    static const bool done = [] {
        engine::Log::SetLevel(engine::LogLevel::Off);
        engine::Resources::SetRoot(TIMBERHOLD_ASSETS_DIR);
        return true;
    }();
    (void)done;
}

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

/// Parses like the loaders do; false for text the game refuses before looking inside.
inline bool Parse(const uint8_t* data, size_t size, engine::Json& out) {
    Init();
    engine::Result<engine::Json> parsed = engine::Resources::ParseJson(Text(data, size), "fuzz.json");
    if (!parsed) return false;
    out = std::move(*parsed);
    return true;
}

}  // namespace fuzz
