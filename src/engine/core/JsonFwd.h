#pragma once
// Names the JSON value and the field codec without the JSON library itself: headers of value types
// (layer masks, materials, clips) declare their codecs with this, and only files that load include
// TypeRegistry.h.
#include <nlohmann/json_fwd.hpp>

#include "engine/core/Result.h"

namespace engine {

using Json = nlohmann::json;
class LoadContext;

/// Reads one value from JSON: `static Result<void> Read(V&, const Json&, LoadContext&)`. Its error names
/// the part of the value that was wrong (field "[2]" of a list); the loader adds the file and object.
template <typename V, typename Enable = void>
struct FieldCodec;

}  // namespace engine
