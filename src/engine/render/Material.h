#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/JsonFwd.h"

namespace engine {

/// Named colour and float properties read by the lit shader:
///   "_Color"          lit side (its alpha is the opacity of a transparent material)
///   "_ColorDim"       side turned away from the light (default: a darker _Color)
///   "_ColorGradient"  colour blended in toward the bottom of the mesh (default: none)
///   "_FlatRimSize"    0..1, how far the rim light reaches in from the silhouette; 1 lights the whole face
///   "_RimColor"       rim light colour, its alpha the strength (default white)
/// Files (assets/resources/Materials/<Name>.json) hold the properties by name, plus "transparent",
/// "doubleSided" and "unlit" flags: {"_Color": "#7bc950", "_FlatRimSize": 0.25, "transparent": false}.
class Material {
public:
    Material() = default;
    explicit Material(std::string name) : name(std::move(name)) {}

    std::string name;
    /// Drawn after the opaque objects, back to front, blended by _Color's alpha, without depth writes.
    bool transparent = false;
    bool doubleSided = false;
    /// Plain _Color, no light or rim (effects, markers).
    bool unlit = false;

    void SetColor(std::string_view property, const Color& c);
    /// (0, 0, 0, 0) for a property the material does not have.
    Color GetColor(std::string_view property) const;
    void SetFloat(std::string_view property, float v);
    float GetFloat(std::string_view property) const;
    bool HasProperty(std::string_view property) const;
    /// GetColor / GetFloat when the material has the property, `fallback` otherwise, in one look-up.
    Color ColorOr(std::string_view property, const Color& fallback) const;
    float FloatOr(std::string_view property, float fallback) const;

    /// Bumped on every change; lets tests and the renderer notice edits.
    uint64_t version() const { return version_; }

    /// Builds a material from its JSON form; the error names `fileName` and the property.
    static Result<std::shared_ptr<Material>> FromJson(const Json& j, const std::string& fileName);
    /// The shared material of a resource path ("Materials/Grass"), cached once loaded.
    static Result<std::shared_ptr<Material>> Load(std::string_view path);
    static void ClearCache();
    /// The loud magenta stand-in drawn for a material that cannot be loaded. Shared: never edit it.
    static const std::shared_ptr<Material>& Missing();

private:
    struct Property {
        std::string name;
        bool isColor = false;
        Color color;
        float value = 0;
    };
    const Property* Find(std::string_view name) const;
    std::vector<Property> properties_;
    uint64_t version_ = 1;
};

/// Material fields load from a resource path ("Materials/Grass") or an inline object of properties.
/// A path that cannot be loaded is reported once and gives Material::Missing().
template <>
struct FieldCodec<std::shared_ptr<Material>> {
    static const char* Name() { return "material"; }
    static Result<void> Read(std::shared_ptr<Material>& v, const Json& j, LoadContext&);
};

}  // namespace engine
