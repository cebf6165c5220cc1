#pragma once
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Context.h"

namespace engine {

/// Base of everything a Ref can point at (scene objects and components). Each live object owns a slot
/// in a process-wide table; destroying it bumps the slot's generation, so old Refs read as none at once.
class Object {
public:
    // Levels create objects and components all the time (pickups, stacks, effects): slab memory.
    ENGINE_POOLED_ALLOCATION
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t HandleSlot() const { return slot_; }
    uint32_t HandleGeneration() const { return generation_; }
    /// False from the moment Destroy was called.
    bool IsAlive() const;

    /// Used by the runtime when the object is destroyed: every Ref to it reads as none from now on.
    void ReleaseHandle();

    static Object* Resolve(uint32_t slot, uint32_t generation);

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

// Every Ref read comes through here, so it is inlined.
inline Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    const auto& table = Context::Get().handles.entries;
    if (slot == 0 || slot >= table.size()) return nullptr;
    const HandleTable::Entry& e = table[slot];
    return e.generation == generation ? e.object : nullptr;
}

/// Generation-checked reference: reads as none once its target is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* target) {
        if (target) {
            slot_ = static_cast<const Object*>(target)->HandleSlot();
            generation_ = static_cast<const Object*>(target)->HandleGeneration();
        }
    }
    template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const {
        Object* o = Object::Resolve(slot_, generation_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { slot_ = generation_ = 0; }

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

/// A checked downcast that keeps the none-reading rule.
template <typename T, typename U>
Ref<T> RefCast(const Ref<U>& r) {
    return Ref<T>(dynamic_cast<T*>(r.Get()));
}

}  // namespace engine
