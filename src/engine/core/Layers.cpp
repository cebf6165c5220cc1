/*
 * Keeps one table of 32 names indexed by layer number, filled on first use and shared by the
 * lookups and SetName. The first 16 slots start named, the rest empty.
 */
#include "engine/core/Layers.h"

#include <array>

namespace engine {
namespace {
std::array<std::string, 32>& Names() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        const char* defaults[] = {"Default", "TransparentFX", "Ignore Raycast", "Player", "Water", "UI",
                                  "Enermy", "Tower", "Terrain", "Obstacle", "Item", "Beast", "Trigger",
                                  "Projectile", "Effect", "Building"};
        for (size_t i = 0; i < sizeof(defaults) / sizeof(defaults[0]); ++i) n[i] = defaults[i];
        return n;
    }();
    return names;
}
const std::string kEmpty;
}  // namespace

int Layers::NameToLayer(std::string_view name) {
    auto& n = Names();
    // The lowest number wins when two layers share a name. Unnamed slots are skipped, so an empty
    // name gives -1, not 16.
    for (size_t i = 0; i < n.size(); ++i)
        if (!n[i].empty() && n[i] == name) return static_cast<int>(i);
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= 32) return kEmpty;
    return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
    if (layer >= 0 && layer < 32) Names()[static_cast<size_t>(layer)] = std::move(name);
}

}  // namespace engine
