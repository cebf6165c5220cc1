#pragma once
// The Component class itself. Component authors include Component.h, which brings the transform and
// the scene object with it; field registration is in TypeRegistry.h.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/CallArg.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class Transform;

/// The per-frame hook lists, in the order the frame runs them.
enum class HookList : uint8_t { PhysicsStep, Frame, AfterFrame };
inline constexpr int kHookListCount = 3;
inline constexpr HookList kHookLists[kHookListCount] = {HookList::PhysicsStep, HookList::Frame, HookList::AfterFrame};
constexpr int Index(HookList list) { return static_cast<int>(list); }
/// The list's bit in a type's hook mask.
constexpr uint32_t HookBit(HookList list) { return 1u << static_cast<unsigned>(list); }
class Collider;
struct TypeInfo;
template <typename T>
class TypeBuilder;

/// Whether `type` is `base` or one of its registered descendants.
bool TypeIsA(const TypeInfo& type, const TypeInfo& base);
/// Whether `type` overrides any of the trigger hooks.
bool TypeHearsTriggers(const TypeInfo& type);

/// Base of every behaviour attached to a scene object. Hooks are all optional; only the ones a class
/// overrides are ever called (the type registry records which).
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    /// Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const { return live_; }

    virtual const TypeInfo& Type() const = 0;
    /// Type(), read from the component itself when its object made it (look-ups skip the virtual call).
    const TypeInfo& KnownType() const { return type_ ? *type_ : Type(); }

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    // ---- hooks ----
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void OnPhysicsStep() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerStay(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // ---- timed routines ----
    /// Runs the routine at once until its first wait. A named routine can be stopped by name.
    RoutineHandle StartRoutine(Routine routine, std::string_view name = {});
    void StopRoutine(std::string_view name);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // ---- delayed calls (methods registered with TypeBuilder::Method) ----
    void CallLater(std::string_view method, float delay);
    void CallLater(std::string_view method, float delay, CallArg arg);
    void CallRepeating(std::string_view method, float delay, float interval);
    /// Cancels the pending calls of one method, or all of this component's with an empty name.
    void CancelCalls(std::string_view method = {});
    bool IsCallPending(std::string_view method = {}) const;
    /// Calls a registered method now; unknown names are logged and skipped. Returns whether it ran.
    bool CallMethod(std::string_view method, const CallArg& arg = {});

    // ---- runtime bookkeeping, used by the scene runtime only ----
    struct Runtime {
        bool created = false;
        bool started = false;
        bool startQueued = false;
        bool destroyed = false;
        bool destroyHookRun = false;
        int hookIndex[kHookListCount] = {-1, -1, -1};
        int& indexIn(HookList list) { return hookIndex[Index(list)]; }
    };
    Runtime& runtime() { return rt_; }
    void AttachTo(SceneObject* owner, const TypeInfo* type = nullptr) {
        owner_ = owner;
        type_ = type;
    }
    void SetLive(bool live) { live_ = live; }

private:
    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
    Runtime rt_;
};

}  // namespace engine

/// In the class body: declares the type's identity. BASE is the direct base component class.
#define ENGINE_COMPONENT(T, BASE)                                                  \
public:                                                                            \
    using Super = BASE;                                                            \
    static const ::engine::TypeInfo& StaticType();                                 \
    const ::engine::TypeInfo& Type() const override { return StaticType(); }      \
    static void Describe(::engine::TypeBuilder<T>& b);                             \
                                                                                   \
private:
