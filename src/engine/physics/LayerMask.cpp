/*
 * Turns layer names into bit masks and reads masks from JSON. The names are looked up in the
 * Layers table at the time of the call, so a mask built earlier keeps its bits when a layer is
 * renamed. GetMask logs an unknown name and goes on, while the JSON reader fails with an error.
 */
#include "engine/physics/LayerMask.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

namespace {
uint32_t MaskOfName(std::string_view name) {
    const int layer = Layers::NameToLayer(name);
    if (layer < 0) {
        Log::Warning("no layer is named \"{}\"", name);
        return 0;
    }
    // Layer 3 gives 8. The unsigned 1 keeps the shift valid for layer 31.
    return 1u << static_cast<unsigned>(layer);
}
}  // namespace

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    uint32_t m = 0;
    for (std::string_view n : names) m |= MaskOfName(n);
    return m;
}

uint32_t LayerMask::GetMask(const std::vector<std::string>& names) {
    uint32_t m = 0;
    for (const std::string& n : names) m |= MaskOfName(n);
    return m;
}

int LayerMask::NameToLayer(std::string_view name) { return Layers::NameToLayer(name); }
const std::string& LayerMask::LayerToName(int layer) { return Layers::LayerToName(layer); }
void LayerMask::SetLayerName(int layer, std::string name) { Layers::SetName(layer, std::move(name)); }

Result<void> FieldCodec<LayerMask>::Read(LayerMask& v, const Json& j, LoadContext&) {
    if (j.is_number_integer()) {
        // Going through 64 bits accepts both 4294967295 and -1, which both become the full mask.
        v.value = static_cast<uint32_t>(j.get<int64_t>());
        return {};
    }
    auto layerOf = [](const Json& n, uint32_t& bit) -> Result<void> {
        if (!n.is_string()) return detail::ReadError("a layer name", n);
        const int layer = Layers::NameToLayer(n.get<std::string>());
        if (layer < 0) return LoadError{.message = "unknown layer \"" + n.get<std::string>() + "\""};
        bit = 1u << static_cast<unsigned>(layer);
        return {};
    };
    uint32_t m = 0, bit = 0;
    if (j.is_string()) {
        if (Result<void> read = layerOf(j, bit); !read) return read;
        v.value = bit;
        return {};
    }
    if (!j.is_array()) return detail::ReadError("a mask, a layer name or a list of layer names", j);
    for (size_t i = 0; i < j.size(); ++i) {
        if (Result<void> read = layerOf(j[i], bit); !read)
            return std::move(read).TakeError().In("[" + std::to_string(i) + "]");
        m |= bit;
    }
    // Written only after the whole list was read, so a failure leaves v untouched; an empty list
    // gives 0.
    v.value = m;
    return {};
}

}  // namespace engine
