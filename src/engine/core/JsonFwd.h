#pragma once
// Names the JSON value and the field codec without the JSON library itself: headers of value types
// (layer masks, materials, clips) declare their codecs with this, and only files that load include
// TypeRegistry.h.
#include <nlohmann/json_fwd.hpp>

namespace engine {

using Json = nlohmann::json;
class LoadContext;

/// Reads one value from JSON; returns an empty string on success, else what was wrong.
template <typename V, typename Enable = void>
struct FieldCodec;

}  // namespace engine
