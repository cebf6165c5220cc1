#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/JsonFwd.h"

namespace engine {

/// A set of layers as bits (bit n = layer n). Converts to and from a plain mask so it can be handed to
/// the physics queries directly. The layer names live in one table that the game may rename at start-up.
struct LayerMask {
    uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr LayerMask(uint32_t v) : value(v) {}
    constexpr operator uint32_t() const { return value; }

    static constexpr uint32_t kAll = 0xFFFFFFFFu;

    /// Mask of the named layers; unknown names are logged and add nothing.
    static uint32_t GetMask(std::initializer_list<std::string_view> names);
    static uint32_t GetMask(const std::vector<std::string>& names);
    /// -1 for a name no layer carries.
    static int NameToLayer(std::string_view name);
    /// "" for an unnamed or out-of-range layer.
    static const std::string& LayerToName(int layer);
    static void SetLayerName(int layer, std::string name);
};

/// Loads from an integer mask, one layer name, or a list of layer names.
template <>
struct FieldCodec<LayerMask> {
    static const char* Name() { return "layer mask"; }
    static Result<void> Read(LayerMask& v, const Json& j, LoadContext& ctx);
};

}  // namespace engine
