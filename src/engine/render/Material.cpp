/*
 * Stores shader properties by name and builds materials from JSON, either from a resource path or
 * from an object written inline. Path loads go through a cache, so users of one path share one
 * material and see each other's edits; inline objects give a new material on each read. The
 * loaders return errors to their caller, but the field codec turns a failed path into the shared
 * magenta material so that loading goes on. Inline errors are still passed up.
 */
#include "engine/render/Material.h"

#include <cmath>
#include <map>

#include "engine/core/TypeRegistry.h"
#include "engine/io/AssetErrors.h"
#include "engine/io/JsonResource.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {

/// Colour fields never carry references; this context only satisfies the codec's signature.
class NoReferences final : public LoadContext {
public:
    void AddReference(const std::string&, std::function<bool(SceneObject*)>) override {}
};

// Built on first use. The std::less<> comparator lets a string_view be looked up without making a
// string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<Material>, std::less<>> cache;
    return cache;
}

}  // namespace

// A linear search; the setters replace a property of the same name, so a name occurs at most once.
const Material::Property* Material::Find(std::string_view name) const {
    for (const Property& p : properties_)
        if (p.name == name) return &p;
    return nullptr;
}

void Material::SetColor(std::string_view property, const Color& c) {
    // Counts up even if the value stays the same. The public flags and the name are plain members,
    // so changing those does not count.
    ++version_;
    for (Property& p : properties_) {
        if (p.name == property) {
            // The name keeps its slot but changes type: after this GetFloat gives 0 for it, even
            // if it held a number before.
            p.isColor = true;
            p.color = c;
            return;
        }
    }
    properties_.push_back(Property{std::string(property), true, c, 0});
}

Color Material::GetColor(std::string_view property) const {
    const Property* p = Find(property);
    return p && p->isColor ? p->color : Color::Clear();
}

void Material::SetFloat(std::string_view property, float v) {
    ++version_;
    for (Property& p : properties_) {
        if (p.name == property) {
            p.isColor = false;
            p.value = v;
            return;
        }
    }
    properties_.push_back(Property{std::string(property), false, Color(), v});
}

float Material::GetFloat(std::string_view property) const {
    const Property* p = Find(property);
    return p && !p->isColor ? p->value : 0.0f;
}

bool Material::HasProperty(std::string_view property) const { return Find(property) != nullptr; }

Color Material::ColorOr(std::string_view property, const Color& fallback) const {
    const Property* p = Find(property);
    if (!p) return fallback;
    // The fallback is for an absent property only. One that holds a float gives clear, just as
    // GetColor does.
    return p->isColor ? p->color : Color::Clear();
}

float Material::FloatOr(std::string_view property, float fallback) const {
    const Property* p = Find(property);
    if (!p) return fallback;
    return !p->isColor ? p->value : 0.0f;
}

// Stops at the first bad entry and returns no partly filled material.
Result<std::shared_ptr<Material>> Material::FromJson(const Json& j, const std::string& fileName) {
    auto fail = [&](std::string what) { return LoadError{.file = fileName, .message = std::move(what)}; };
    if (!j.is_object()) return fail("a material is an object of properties");
    auto m = std::make_shared<Material>(fileName);
    NoReferences noRefs;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (!key.empty() && key[0] == '_') {
            // The shader's own properties have one type; a colour given as a number would draw black.
            const bool colour = key == "_Color" || key == "_ColorDim" || key == "_ColorGradient" || key == "_RimColor";
            const bool number = key == "_FlatRimSize" || key == "_GradientAmount";
            // Names outside the two lists take their type from the value: a number becomes a
            // float, anything else is read as a colour. A number under a colour name goes on to
            // the colour reader below.
            if (v.is_number() && !colour) {
                // JSON numbers can exceed a float: 1e300 becomes infinite here and is refused.
                if (!std::isfinite(v.get<float>())) return fail("property \"" + key + "\": expected a number in the float range");
                m->SetFloat(key, v.get<float>());
            } else if (number) {
                return fail("property \"" + key + "\": " + detail::ReadError("a number", v).message);
            } else {
                Color c;
                if (Result<void> read = FieldCodec<Color>::Read(c, v, noRefs); !read)
                    return fail("property \"" + key + "\": " + read.error().Text());
                m->SetColor(key, c);
            }
        } else if (key == "transparent" || key == "doubleSided" || key == "unlit") {
            if (!v.is_boolean()) return fail("field \"" + key + "\": expected a bool, got " + v.dump());
            bool b = v.get<bool>();
            (key == "transparent" ? m->transparent : key == "doubleSided" ? m->doubleSided : m->unlit) = b;
        } else if (key == "name") {
            if (!v.is_string()) return fail("field \"name\": expected a string");
            m->name = v.get<std::string>();
        } else {
            return fail("unknown field \"" + key + "\" (properties start with '_')");
        }
    }
    return m;
}

Result<std::shared_ptr<Material>> Material::Load(std::string_view path) {
    auto& cache = Cache();
    auto it = cache.find(path);
    // A cached material is handed out as it is, including edits made since it was loaded. Failures
    // are not cached, so a later call tries the file again.
    if (it != cache.end()) return it->second;
    Result<const JsonResource&> j = Resources::LoadJson(path);
    if (!j) return std::move(j).TakeErrors();
    Result<std::shared_ptr<Material>> m = FromJson(j->json, j->file);
    if (!m) return m;
    (*m)->name = std::string(path);
    cache.emplace(std::string(path), *m);
    return m;
}

// Drops only the cache's own references. Materials still held elsewhere live on, and the next Load
// of their path builds a separate one.
void Material::ClearCache() { Cache().clear(); }

const std::shared_ptr<Material>& Material::Missing() {
    static const std::shared_ptr<Material> missing = [] {
        auto m = std::make_shared<Material>("missing");
        // Unlit, so the magenta shows whatever the scene's light is.
        m->unlit = true;
        m->SetColor("_Color", Color(1, 0, 1, 1));
        return m;
    }();
    return missing;
}

// Null clears the field, a string is a path and an object is an inline material; other JSON types
// are an error. The string case succeeds even when the load fails.
Result<void> FieldCodec<std::shared_ptr<Material>>::Read(std::shared_ptr<Material>& v, const Json& j,
                                                         LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return {};
    }
    if (j.is_string()) {
        const std::string& path = j.get_ref<const std::string&>();
        if (Result<std::shared_ptr<Material>> m = Material::Load(path)) {
            v = std::move(*m);
        } else {
            // One lost material should not stop the game: it shows up loudly instead.
            AssetErrors::ReportOnce("material:" + path, "material \"" + path + "\" cannot be used (" +
                                                            m.error().Text() + "); drawn in magenta instead");
            v = Material::Missing();
        }
        return {};
    }
    if (j.is_object()) {
        Result<std::shared_ptr<Material>> m = Material::FromJson(j, "inline material");
        // A bad inline object also clears the field, so no earlier material stays behind.
        v = m ? *m : nullptr;
        if (!m) return std::move(m).TakeErrors();
        return {};
    }
    return detail::ReadError("a material path or an object of properties", j);
}

}  // namespace engine
