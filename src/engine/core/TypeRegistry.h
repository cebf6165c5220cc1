#pragma once
// Component classes declare once which fields load from data and which methods may be called by name
// (delayed calls, animation events, buttons).
#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/CallArg.h"
#include "engine/core/Component.h"
#include "engine/core/JsonFwd.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"

namespace engine {

/// Collects what loading a file needs to finish later (references between its objects) and its errors.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    /// `path` is "@a/b" or "@a/b#Type"; `assign` receives the object found (or none) and the component
    /// type wanted ("" for the object itself). Returns false from `assign` to report a type mismatch.
    virtual void AddReference(const std::string& path, std::function<bool(SceneObject*)> assign) = 0;
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<Result<void>(Component&, const Json&, LoadContext&)> load;
};

struct MethodInfo {
    std::string name;
    std::function<void(Component&, const CallArg&)> call;
};

enum HookBits : uint32_t {
    kHookPhysicsStep = HookBit(HookList::PhysicsStep),
    kHookFrame = HookBit(HookList::Frame),
    kHookAfterFrame = HookBit(HookList::AfterFrame),
    kHookTrigger = 1u << kHookListCount,
    // Each trigger hook on its own (kHookTrigger is any of them).
    kHookTriggerEnter = 1u << (kHookListCount + 1),
    kHookTriggerStay = 1u << (kHookListCount + 2),
    kHookTriggerExit = 1u << (kHookListCount + 3),
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> create;  // empty for abstract bases
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    uint32_t hooks = 0;
    /// Run once a loaded file's objects all exist with their fields and references set, before any
    /// hook: to fetch the assets they name while a scene or template loads rather than during play.
    std::function<void(Component&)> loaded;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
    bool IsA(const TypeInfo& other) const;
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    void Add(TypeInfo* info);
    const TypeInfo* Find(std::string_view name) const;
    std::vector<std::string> Names() const;

private:
    std::map<std::string, TypeInfo*, std::less<>> types_;
};

/// Fluent helper handed to a component's Describe().
template <typename T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <typename V>
    TypeBuilder& Field(std::string name, V T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<V>::Name();
        f.load = [member](Component& c, const Json& j, LoadContext& ctx) {
            return FieldCodec<V>::Read(static_cast<T&>(c).*member, j, ctx);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// See TypeInfo::loaded.
    TypeBuilder& Loaded(void (T::*m)()) {
        info_.loaded = [m](Component& c) { (static_cast<T&>(c).*m)(); };
        return *this;
    }

    TypeBuilder& Method(std::string name, void (T::*m)()) {
        info_.methods.push_back({std::move(name), [m](Component& c, const CallArg&) { (static_cast<T&>(c).*m)(); }});
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*m)(int)) {
        info_.methods.push_back(
            {std::move(name), [m](Component& c, const CallArg& a) { (static_cast<T&>(c).*m)(a.i); }});
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*m)(float)) {
        info_.methods.push_back(
            {std::move(name), [m](Component& c, const CallArg& a) { (static_cast<T&>(c).*m)(a.f); }});
        return *this;
    }
    TypeBuilder& Method(std::string name, void (T::*m)(const std::string&)) {
        info_.methods.push_back(
            {std::move(name), [m](Component& c, const CallArg& a) { (static_cast<T&>(c).*m)(a.s); }});
        return *this;
    }

private:
    TypeInfo& info_;
};

namespace detail {
/// "expected <what>, got <value as written>", the value cut short when long.
LoadError ReadError(const char* expected, const Json& j);
/// An integer JSON value that an int holds without wrapping.
inline bool FitsInt(const Json& j) {
    if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int>::max());
    const int64_t n = j.get<int64_t>();
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}
}  // namespace detail

// ---- field codecs ---------------------------------------------------------------------------

template <>
struct FieldCodec<bool> {
    static const char* Name() { return "bool"; }
    static Result<void> Read(bool& v, const Json& j, LoadContext&) {
        if (!j.is_boolean()) return detail::ReadError("a bool", j);
        v = j.get<bool>();
        return {};
    }
};
template <>
struct FieldCodec<int> {
    static const char* Name() { return "int"; }
    static Result<void> Read(int& v, const Json& j, LoadContext&) {
        if (!j.is_number_integer()) return detail::ReadError("an integer", j);
        if (!detail::FitsInt(j)) return detail::ReadError("an integer in the int range", j);
        v = j.get<int>();
        return {};
    }
};
template <>
struct FieldCodec<float> {
    static const char* Name() { return "float"; }
    static Result<void> Read(float& v, const Json& j, LoadContext&) {
        if (!j.is_number()) return detail::ReadError("a number", j);
        if (!std::isfinite(j.get<float>())) return detail::ReadError("a number in the float range", j);
        v = j.get<float>();
        return {};
    }
};
template <>
struct FieldCodec<std::string> {
    static const char* Name() { return "string"; }
    static Result<void> Read(std::string& v, const Json& j, LoadContext&) {
        if (!j.is_string()) return detail::ReadError("a string", j);
        v = j.get<std::string>();
        return {};
    }
};
template <int N>
Result<void> ReadFloats(float* out, const Json& j) {
    if (!j.is_array() || j.size() != N) return detail::ReadError(N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]", j);
    for (int i = 0; i < N; ++i) {
        if (!j[i].is_number()) return detail::ReadError("a number", j[i]);
        out[i] = j[i].get<float>();
    }
    return {};
}
template <>
struct FieldCodec<Vec2> {
    static const char* Name() { return "vec2"; }
    static Result<void> Read(Vec2& v, const Json& j, LoadContext&) { return ReadFloats<2>(&v.x, j); }
};
template <>
struct FieldCodec<Vec3> {
    static const char* Name() { return "vec3"; }
    static Result<void> Read(Vec3& v, const Json& j, LoadContext&) { return ReadFloats<3>(&v.x, j); }
};
/// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static const char* Name() { return "color"; }
    static Result<void> Read(Color& v, const Json& j, LoadContext&);
};
/// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static const char* Name() { return "euler"; }
    static Result<void> Read(Quat& v, const Json& j, LoadContext& ctx) {
        Vec3 e;
        Result<void> read = ReadFloats<3>(&e.x, j);
        if (read) v = QuatFromEuler(e);
        return read;
    }
};
/// Enums load from their integer value.
template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* Name() { return "enum"; }
    static Result<void> Read(E& v, const Json& j, LoadContext&) {
        if (!j.is_number_integer() || !detail::FitsInt(j)) return detail::ReadError("an integer (enum value)", j);
        v = static_cast<E>(j.get<int>());
        return {};
    }
};
template <typename V>
struct FieldCodec<std::vector<V>> {
    static std::string Name() { return std::string("list of ") + FieldCodec<V>::Name(); }
    static Result<void> Read(std::vector<V>& v, const Json& j, LoadContext& ctx) {
        if (!j.is_array()) return detail::ReadError("a list", j);
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            Result<void> read = FieldCodec<V>::Read(v[i], j[i], ctx);
            if (!read) return std::move(read).TakeError().In("[" + std::to_string(i) + "]");
        }
        return {};
    }
};

/// Plain records (a struct with `static void DescribeFields(engine::RecordBuilder<S>&)`) load from objects.
template <typename S>
class RecordBuilder {
public:
    template <typename V>
    RecordBuilder& Field(std::string name, V S::*member) {
        fields.push_back({name, [member](S& s, const Json& j, LoadContext& ctx) {
                              return FieldCodec<V>::Read(s.*member, j, ctx);
                          }});
        return *this;
    }
    struct Entry {
        std::string name;
        std::function<Result<void>(S&, const Json&, LoadContext&)> read;
    };
    std::vector<Entry> fields;
};

template <typename S>
struct FieldCodec<S, std::void_t<decltype(S::DescribeFields(std::declval<RecordBuilder<S>&>()))>> {
    static const char* Name() { return "record"; }
    static Result<void> Read(S& v, const Json& j, LoadContext& ctx) {
        static const RecordBuilder<S> builder = [] {
            RecordBuilder<S> b;
            S::DescribeFields(b);
            return b;
        }();
        if (!j.is_object()) return detail::ReadError("an object", j);
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool found = false;
            for (const auto& f : builder.fields) {
                if (f.name != it.key()) continue;
                found = true;
                Result<void> read = f.read(v, it.value(), ctx);
                if (!read) return std::move(read).TakeError().In(it.key());
            }
            if (!found) return LoadError{.message = "unknown field \"" + it.key() + "\""};
        }
        return {};
    }
};

// ---- references loaded from data: "@path/to/object" or "@path#Type" ----

template <>
struct FieldCodec<Ref<SceneObject>> {
    static const char* Name() { return "object reference"; }
    static Result<void> Read(Ref<SceneObject>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return {};
        }
        if (!j.is_string() || j.get<std::string>().rfind('@', 0) != 0) return detail::ReadError("a reference \"@path\"", j);
        Ref<SceneObject>* target = &v;
        ctx.AddReference(j.get<std::string>(), [target](SceneObject* o) {
            *target = o;
            return true;
        });
        return {};
    }
};

template <typename T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static std::string Name() { return std::string("reference to ") + T::StaticType().name; }
    static Result<void> Read(Ref<T>& v, const Json& j, LoadContext& ctx) {
        if (j.is_null()) {
            v.Reset();
            return {};
        }
        if (!j.is_string() || j.get<std::string>().rfind('@', 0) != 0) return detail::ReadError("a reference \"@path\"", j);
        Ref<T>* target = &v;
        // "@path#Type" names the component; a bare path takes the object's first component of the field's type.
        ctx.AddReference(j.get<std::string>(), [target](SceneObject* o) {
            if (!o) {
                target->Reset();
                return true;
            }
            T* c = o->GetComponent<T>();
            *target = c;
            return c != nullptr;
        });
        return {};
    }
};

namespace detail {
template <typename T>
uint32_t HookMaskOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), decltype(&Component::OnPhysicsStep)>) m |= kHookPhysicsStep;
    if constexpr (!std::is_same_v<decltype(&T::OnFrame), decltype(&Component::OnFrame)>) m |= kHookFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), decltype(&Component::OnAfterFrame)>) m |= kHookAfterFrame;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)>)
        m |= kHookTrigger | kHookTriggerEnter;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), decltype(&Component::OnTriggerStay)>)
        m |= kHookTrigger | kHookTriggerStay;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), decltype(&Component::OnTriggerExit)>)
        m |= kHookTrigger | kHookTriggerExit;
    return m;
}

template <typename T, typename Base>
struct TypeRegistrar {
    // Component look-ups walk the registered bases, so each must be the class's real one.
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>, "ENGINE_COMPONENT names a wrong base");
    static TypeInfo& Info() {
        static TypeInfo info;
        return info;
    }
    explicit TypeRegistrar(const char* name) {
        TypeInfo& info = Info();
        info.name = name;
        if constexpr (!std::is_same_v<Base, Component>) info.base = &Base::StaticType();
        if constexpr (!std::is_abstract_v<T>) info.create = [] { return std::unique_ptr<Component>(new T()); };
        info.hooks = HookMaskOf<T>();
        TypeBuilder<T> b(info);
        T::Describe(b);
        TypeRegistry::Get().Add(&info);
    }
};
}  // namespace detail

}  // namespace engine

/// In one .cpp: registers the type and opens the body of its Describe(b), where fields and methods
/// that load from data or are called by name are declared.
#define ENGINE_REGISTER_COMPONENT(T)                                                            \
    static ::engine::detail::TypeRegistrar<T, T::Super> engine_registrar_##T(#T);              \
    const ::engine::TypeInfo& T::StaticType() {                                                 \
        return ::engine::detail::TypeRegistrar<T, T::Super>::Info();                            \
    }                                                                                           \
    void T::Describe([[maybe_unused]] ::engine::TypeBuilder<T>& b)
