#pragma once
#include <string>
#include <string_view>

namespace engine {

/// The 32 layer names objects can be placed on; scenes and templates may name layers instead of numbers.
class Layers {
public:
    /// -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
};

}  // namespace engine
