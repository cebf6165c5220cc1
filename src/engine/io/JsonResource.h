#pragma once
#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/JsonFwd.h"

namespace engine {

/// A parsed JSON resource as the cache keeps it, with the file it was read from.
struct JsonResource {
    Json json;
    std::string file;
};

}  // namespace engine
