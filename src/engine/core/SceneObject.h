#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/ComponentBase.h"
#include "engine/core/Transform.h"

namespace engine {

class MainLoop;

namespace detail {
/// T declares its own identity (ENGINE_COMPONENT) rather than inheriting its base's.
template <typename T>
concept OwnComponentType = requires { static_cast<void (*)(TypeBuilder<T>&)>(&T::Describe); };

/// The component as a T, or null, given T's type. Registered types answer from the type registry:
/// look-ups run every frame for many objects, and a dynamic_cast compares type names.
template <typename T>
T* ComponentAs(Component* c, [[maybe_unused]] const TypeInfo* want) {
    if constexpr (OwnComponentType<T>) {
        const TypeInfo& have = c->KnownType();
        // Registered bases follow the C++ ones, so nothing registered derives from a final type.
        if constexpr (std::is_final_v<T>) return &have == want ? static_cast<T*>(c) : nullptr;
        else return &have == want || TypeIsA(have, *want) ? static_cast<T*>(c) : nullptr;
    } else {
        return dynamic_cast<T*>(c);
    }
}
/// T's registered type, or null for a type without its own identity.
template <typename T>
const TypeInfo* WantedType() {
    if constexpr (OwnComponentType<T>) return &T::StaticType();
    else return nullptr;
}
}  // namespace detail

/// A node of the scene: name, tag, layer, active flag, a transform and components.
class SceneObject final : public Object {
public:
    explicit SceneObject(std::string name = "Object");
    ~SceneObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    /// Counts the layer changes of every object (lists kept by layer compare it).
    static uint64_t layerChanges();
    /// Whether the layer changes after the first `since` were all made to objects whose creation number
    /// is `creation` or more (false when the oldest of them are no longer remembered).
    static bool LayerChangesOnlyOnObjectsFrom(uint64_t since, uint64_t creation);
    /// Counts the changes of any object's parent and the components added or destroyed anywhere: what
    /// was found among an object's ancestors holds while this stays the same.
    static uint64_t structureChanges();
    static void NoteStructureChange();
    /// The structure change count at the latest change of a parent or a component within this object's
    /// subtree, itself included: while it stays, the subtree is built as it was.
    uint64_t treeChanges() const { return treeChanges_; }
    /// NoteStructureChange for a change within this object's subtree.
    void NoteTreeChange();
    /// How many objects its loop had made before this one: later objects have higher numbers.
    uint64_t creationNumber() const { return creationNumber_; }

    Transform& transform() { return *transform_; }
    const Transform& transform() const { return *transform_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Activation runs OnCreate (first time), OnEnable, and OnStart at the next start point;
    /// deactivation runs OnDisable and stops the timed routines of this object and its descendants.
    void SetActive(bool active);

    /// Objects marked so keep living across scene loads (with their descendants).
    void SetPersistent(bool p) { persistent_ = p; }
    bool persistent() const;

    template <typename T>
    T* AddComponent();
    Component* AddComponent(const TypeInfo& type);

    template <typename T>
    T* GetComponent() const {
        const TypeInfo* want = detail::WantedType<T>();
        for (const auto& c : components_)
            if (!c->runtime().destroyed)
                if (T* t = detail::ComponentAs<T>(c.get(), want)) return t;
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    template <typename T>
    void GetComponents(std::vector<T*>& out) const {
        const TypeInfo* want = detail::WantedType<T>();
        for (const auto& c : components_)
            if (!c->runtime().destroyed)
                if (T* t = detail::ComponentAs<T>(c.get(), want)) out.push_back(t);
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;

    using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;
    const ComponentList& components() const { return components_; }

    // ---- used by the runtime ----
    bool destroyed() const { return destroyed_; }
    void MarkDestroyed() { destroyed_ = true; }
    /// Recomputes activation after a parent change; `wasActive` is the state before it.
    void OnHierarchyChanged(bool wasActive);
    /// Sets the active flag without running hooks (used while a loaded object is still being built).
    void SetActiveSilently(bool active) { activeSelf_ = active; }
    void RefreshActiveInHierarchy(bool runHooks);
    void DestroyComponent(Component* c);
    void ReleaseDestroyedComponents();

private:
    friend class MainLoop;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool persistent_ = false;
    bool destroyed_ = false;
    Transform* transform_ = nullptr;
    uint64_t creationNumber_ = 0;
    uint64_t treeChanges_ = 0;
    ComponentList components_;
};

// ---- templates ----

template <typename T>
T* SceneObject::AddComponent() {
    return static_cast<T*>(AddComponent(T::StaticType()));
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (destroyed_ || (!includeInactive && !activeInHierarchy_)) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_->children())
        if (T* t = c->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (destroyed_ || (!includeInactive && !activeInHierarchy_)) return;
    GetComponents<T>(out);
    for (Transform* c : transform_->children()) c->gameObject().GetComponentsInChildren<T>(out, includeInactive);
}

template <typename T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (T* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

inline Transform& Component::transform() const { return owner_->transform(); }

template <typename T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <typename T>
T* Component::GetComponentInParent() const {
    return owner_->GetComponentInParent<T>();
}

}  // namespace engine
