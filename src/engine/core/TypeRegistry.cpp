/*
 * Looks up component type descriptions by name, climbs their base chains, and reads colours from
 * JSON. Registration stores pointers to the descriptions rather than copies, so each one must
 * outlive its use through the registry. Field and method searches start at the given type and move
 * towards its bases.
 */
#include "engine/core/TypeRegistry.h"

#include <cassert>

#include "engine/core/Log.h"

namespace engine {

// Look-ups walk the base chain at call time, so registration order across files does not matter.
const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    // The nearest type wins, so a field declared again in a derived type hides the base's entry of
    // that name. The result points into the type's vector and dangles if that vector later grows.
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& f : t->fields)
            if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const auto& m : t->methods)
            if (m.name == n) return &m;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const { return TypeIsA(*this, other); }

bool TypeIsA(const TypeInfo& type, const TypeInfo& base) {
    // Types are compared by address, not by name, and a type counts as its own base.
    for (const TypeInfo* t = &type; t; t = t->base)
        if (t == &base) return true;
    return false;
}

bool TypeHearsTriggers(const TypeInfo& type) { return (type.hooks & kHookTrigger) != 0; }

TypeRegistry& TypeRegistry::Get() {
    // Built on the first call, so registrars that run during static initialisation can use it
    // whichever file comes first.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Add(TypeInfo* info) {
    // emplace keeps the existing entry when the name is taken, and the assert reports the clash in
    // builds that have asserts on.
    auto [it, inserted] = types_.emplace(info->name, info);
    assert(inserted && "two component classes registered under one name");
    (void)it;
    (void)inserted;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second;
}

std::vector<std::string> TypeRegistry::Names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : types_) out.push_back(k);
    return out;
}

namespace detail {
LoadError ReadError(const char* expected, const Json& j) {
    std::string shown = j.dump();
    // 37 characters plus the dots keep the shown value within 40.
    if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
    return {.message = std::string("expected ") + expected + ", got " + shown};
}
}  // namespace detail

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Result<void> FieldCodec<Color>::Read(Color& v, const Json& j, LoadContext&) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {1, 1, 1, 1};
            // Each pass reads the two digits after index i: "#ff8000" runs i = 0, 2, 4 and gives
            // 1, 128/255 and 0, while alpha keeps its default of 1.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return detail::ReadError("a colour \"#rrggbb\"", j);
                c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            v = Color(c[0], c[1], c[2], c[3]);
            return {};
        }
        return detail::ReadError("a colour \"#rrggbb\"", j);
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return detail::ReadError("a colour [r, g, b(, a)]", j);
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return detail::ReadError("a number", j[i]);
        c[i] = j[i].get<float>();
    }
    // Assigned only once all elements have passed, so a failed read leaves v unchanged.
    v = Color(c[0], c[1], c[2], c[3]);
    return {};
}

}  // namespace engine
