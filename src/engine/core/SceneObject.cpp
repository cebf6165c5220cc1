/*
 * Keeps an object's components, active state and layer, and tells the main loop when components go
 * live or dead. Active state flows down the transform tree: SetActive and parent changes both end
 * in RefreshActiveInHierarchy, which handles this object's components and then its children.
 * DestroyComponent only flags a component and releases its handle; ReleaseDestroyedComponents
 * frees it in a separate step, so indices stay put while hooks run. Counters shared by all objects
 * let callers check whether something they worked out earlier still holds.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// The transform is attached by hand because AddComponent never makes one: asked for a Transform,
// it returns transform_.
SceneObject::SceneObject(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->AttachTo(this, &Transform::StaticType());
    t->runtime().created = true;
    components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
    // Components go first so their handles die while the object still exists.
    components_.clear();
}

namespace {
uint64_t g_layerChanges = 0;
// Creation numbers of the objects of the latest layer changes, by change number modulo the size.
constexpr uint64_t kLayerLog = 256;
uint64_t g_layerLog[kLayerLog] = {};
}  // namespace

uint64_t SceneObject::layerChanges() { return g_layerChanges; }

namespace {
uint64_t g_structureChanges = 0;
}
uint64_t SceneObject::structureChanges() { return g_structureChanges; }
void SceneObject::NoteStructureChange() { ++g_structureChanges; }
void SceneObject::NoteTreeChange() {
    ++g_structureChanges;
    // This object and its ancestors all take the same new count, since the change lies within each
    // of their subtrees.
    for (Transform* t = transform_; t; t = t->parent()) t->gameObject().treeChanges_ = g_structureChanges;
}

bool SceneObject::LayerChangesOnlyOnObjectsFrom(uint64_t since, uint64_t creation) {
    // The log remembers the last 256 changes. With 300 made, since = 44 can be answered, but since
    // = 43 cannot, because change 299 has overwritten that entry.
    if (since > g_layerChanges || g_layerChanges - since > kLayerLog) return false;
    for (uint64_t i = since; i < g_layerChanges; ++i)
        if (g_layerLog[i % kLayerLog] < creation) return false;
    return true;
}

void SceneObject::SetLayer(int layer) {
    layer = std::clamp(layer, 0, 31);
    if (layer == layer_) return;
    layer_ = layer;
    // Logged under the count before it is raised, which is the numbering
    // LayerChangesOnlyOnObjectsFrom walks.
    g_layerLog[g_layerChanges % kLayerLog] = creationNumber_;
    ++g_layerChanges;
}

bool SceneObject::persistent() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (t->gameObject().persistent_) return true;
    return false;
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Error("cannot add abstract component type {} to {}", type.name, name_);
        return nullptr;
    }
    if (&type == &Transform::StaticType()) return transform_;
    auto c = type.create();
    Component* raw = c.get();
    raw->AttachTo(this, &type);
    NoteTreeChange();
    // Stored before OnComponentLive, so a hook can already find the component on its object. The
    // raw pointer stays good if the list grows, as only the owning pointers move.
    components_.push_back(std::move(c));
    if (activeInHierarchy_ && !destroyed_) MainLoop::Current().OnComponentLive(*raw);
    return raw;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->runtime().destroyed && c->KnownType().IsA(type)) return c.get();
    return nullptr;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        activeSelf_ = active;
        return;
    }
    activeSelf_ = active;
    RefreshActiveInHierarchy(true);
}

void SceneObject::OnHierarchyChanged(bool wasActive) {
    (void)wasActive;
    RefreshActiveInHierarchy(true);
}

void SceneObject::RefreshActiveInHierarchy(bool runHooks) {
    const Transform* p = transform_->parent();
    // The parent's flag already covers everything above it, so one level up is enough.
    const bool now = activeSelf_ && !destroyed_ && (!p || p->gameObject().activeInHierarchy());
    if (now == activeInHierarchy_) {
        // Children may still differ (a parent change); only walk when something could change.
        return;
    }
    // Set before the hooks, so that a hook calling SetActive compares against the new state. If it
    // deactivates the object, that nested call also walks the children, and the outer one can
    // stop.
    activeInHierarchy_ = now;
    if (runHooks) {
        auto& loop = MainLoop::Current();
        if (now) {
            // Index loop: a hook may add components.
            for (size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                if (c->runtime().destroyed || c == transform_) continue;
                loop.OnComponentLive(*c);
                if (!activeInHierarchy_) return;  // a hook deactivated us again
            }
        } else {
            for (size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                if (c->runtime().destroyed || c == transform_) continue;
                loop.OnComponentDead(*c);
            }
            loop.scheduler().StopAllOfObject(*this);
        }
    }
    // Hooks of children may reparent. Refreshing twice changes nothing, so a changed list is walked
    // again from the start rather than copied (pooled objects come and go every frame).
    const Transform::ChildList& kids = transform_->children();
    for (size_t i = 0; i < kids.size();) {
        Transform* k = kids[i];
        const size_t count = kids.size();
        k->gameObject().RefreshActiveInHierarchy(runHooks);
        // The size is compared first, so kids[i] is read only while i is still in range.
        i = (kids.size() != count || kids[i] != k) ? 0 : i + 1;
    }
}

void SceneObject::DestroyComponent(Component* c) {
    if (!c || c == transform_ || c->runtime().destroyed) return;
    auto& loop = MainLoop::Current();
    // The component is told it is dead before it is flagged and its handle released, so Refs to it
    // still resolve while that call runs.
    if (c->isActiveAndEnabled()) loop.OnComponentDead(*c);
    loop.scheduler().StopAllOf(*c);
    c->runtime().destroyed = true;
    NoteTreeChange();
    c->ReleaseHandle();
}

void SceneObject::ReleaseDestroyedComponents() {
    components_.erase(std::remove_if(components_.begin(), components_.end(),
                                     [](const std::unique_ptr<Component>& c) { return c->runtime().destroyed; }),
                      components_.end());
}

}  // namespace engine
