#include "engine/core/MainLoop.h"

#include "engine/core/Scratch.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
namespace {
SceneLoadFunction& SceneLoader() {
    static SceneLoadFunction f;
    return f;
}
constexpr int kMaxPhysicsStepsPerFrame = 8;
}  // namespace

MainLoop::MainLoop() {
    Context& context = Context::Get();
    previous_ = context.loop;
    context.loop = this;
    Time::Reset();
}

MainLoop::~MainLoop() {
    // Tear down in a defined order: hooks off, then objects, then systems (which objects may use).
    scheduler_.Clear();
    delayedCalls_.Clear();
    for (auto& o : objects_)
        if (!o->destroyed() && !o->transform().parent()) Destroy(o.get());
    FlushDestroyed();
    objects_.clear();
    systems_.clear();
    systemIndex_.clear();
    if (Context::Get().loop == this) Context::Get().loop = previous_;
}

MainLoop& MainLoop::Current() {
    assert(Context::Get().loop && "no MainLoop is running");
    return *Context::Get().loop;
}
bool MainLoop::HasCurrent() { return Context::Get().loop != nullptr; }

SceneLoadFunction MainLoop::SetSceneLoader(SceneLoadFunction f) {
    SceneLoadFunction previous = std::move(SceneLoader());
    SceneLoader() = std::move(f);
    return previous;
}

void MainLoop::AddSystem(const std::type_info& type, std::unique_ptr<EngineSystem> sys) {
    systemIndex_.emplace_back(&type, sys.get());
    systems_.push_back(std::move(sys));
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

// ---------------------------------------------------------------------------------------------
// The frame. Each numbered phase is one step of the engine's contract; game code relies on the order.

void MainLoop::Frame(float unscaledDelta) {
    inFrame_ = true;

    // 1. Platform events into this frame's input.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->PollInput();

    // 2. Time.
    Time::unscaledDeltaTime = unscaledDelta;
    Time::deltaTime = std::min(unscaledDelta, Time::maximumDeltaTime) * Time::timeScale;
    Time::time += Time::deltaTime;
    Time::unscaledTime += unscaledDelta;
    ++Time::frameCount;

    // 3. Pending OnStart hooks.
    RunPendingStarts();

    // 4. Fixed physics steps: hooks, simulation, trigger events (the physics system dispatches them).
    accumulator_ += Time::deltaTime;
    int steps = 0;
    const double step = Time::fixedDeltaTime;
    while (accumulator_ + 1e-9 >= step && steps < kMaxPhysicsStepsPerFrame) {
        RunPendingStarts();
        RunHooks(HookList::PhysicsStep);
        for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->SimulatePhysics(Time::fixedDeltaTime);
        accumulator_ -= step;
        ++steps;
    }
    if (steps == kMaxPhysicsStepsPerFrame && accumulator_ >= step) accumulator_ = 0;  // give up on a backlog

    // 5. OnFrame hooks.
    RunHooks(HookList::Frame);

    // 6. Delayed calls that are due, then timed routines.
    delayedCalls_.RunDue();
    scheduler_.ResumeFrame();

    // 7. Tweens.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->UpdateTweens();

    // 8. Animators.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->UpdateAnimators();

    // 9. OnAfterFrame hooks.
    RunHooks(HookList::AfterFrame);

    // 10. Draw the scene, then the UI.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->Draw();

    // 11. Routines waiting for the end of the frame.
    scheduler_.ResumeEndOfFrame();

    // 12. Destruction, then a requested scene load.
    FlushDestroyed();
    if (hasPendingScene_) PerformSceneLoad();

    inFrame_ = false;
}

void MainLoop::RunPendingStarts() {
    // A start may enable further components; keep going until nothing is pending.
    while (!startQueue_.empty()) {
        startBatch_.swap(startQueue_);
        for (size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i].Get();
            if (!c) continue;
            c->runtime().startQueued = false;
            if (c->runtime().started || !c->isActiveAndEnabled()) continue;
            c->runtime().started = true;
            c->OnStart();
        }
        startBatch_.clear();
    }
}

void MainLoop::RunHooks(HookList list) {
    Hooks& h = hooks(list);
    // Components registered during this pass wait for the next one.
    const size_t n = h.entries.size();
    h.walking = true;
    for (size_t i = 0; i < n; ++i) {
        Component* c = h.entries[i];
        if (!c || !c->runtime().started) continue;
        switch (list) {
            case HookList::PhysicsStep: c->OnPhysicsStep(); break;
            case HookList::Frame: c->OnFrame(); break;
            case HookList::AfterFrame: c->OnAfterFrame(); break;
        }
    }
    h.walking = false;
    if (h.dirty) CompactHooks(list);
}

void MainLoop::CompactHooks(HookList list) {
    Hooks& h = hooks(list);
    size_t w = 0;
    for (size_t r = 0; r < h.entries.size(); ++r) {
        if (!h.entries[r]) continue;
        h.entries[r]->runtime().indexIn(list) = static_cast<int>(w);
        h.entries[w++] = h.entries[r];
    }
    h.entries.resize(w);
    h.dirty = false;
}

void MainLoop::QueueStart(Component& c) {
    if (c.runtime().started || c.runtime().startQueued) return;
    c.runtime().startQueued = true;
    startQueue_.emplace_back(&c);
}

void MainLoop::OnComponentLive(Component& c) {
    auto& rt = c.runtime();
    if (rt.destroyed) return;
    if (!rt.created) {
        rt.created = true;
        c.OnCreate();
        // OnCreate may have deactivated or destroyed the object, or disabled the component.
        if (rt.destroyed || !c.gameObject().activeInHierarchy()) return;
    }
    if (!c.enabled() || c.isActiveAndEnabled()) return;
    c.SetLive(true);
    const uint32_t mask = c.Type().hooks;
    for (HookList list : kHookLists) {
        int& index = rt.indexIn(list);
        if (!(mask & HookBit(list)) || index >= 0) continue;
        index = static_cast<int>(hooks(list).entries.size());
        hooks(list).entries.push_back(&c);
    }
    QueueStart(c);
    c.OnEnable();
}

void MainLoop::OnComponentDead(Component& c) {
    if (!c.isActiveAndEnabled()) return;
    c.SetLive(false);
    auto& rt = c.runtime();
    for (HookList list : kHookLists) {
        int& index = rt.indexIn(list);
        if (index < 0) continue;
        Hooks& h = hooks(list);
        h.entries[static_cast<size_t>(index)] = nullptr;
        index = -1;
        h.dirty = true;
    }
    c.OnDisable();
}

SceneObject* MainLoop::CreateObject(const std::string& name, Transform* parent, bool active) {
    objects_.push_back(std::make_unique<SceneObject>(name));
    SceneObject* o = objects_.back().get();
    o->creationNumber_ = objectsCreated_++;
    o->SetActiveSilently(active);
    if (parent) {
        o->transform().SetParent(parent, false);  // also computes activation
    } else {
        o->RefreshActiveInHierarchy(true);
    }
    return o;
}

void MainLoop::Destroy(SceneObject* object) {
    if (!object || object->destroyed()) return;
    // Deactivate first (OnDisable, routines stop, colliders leave physics), then mark the subtree.
    const bool wasActive = object->activeInHierarchy();
    object->MarkDestroyed();
    if (wasActive) object->RefreshActiveInHierarchy(true);
    DestroyRecursive(object);
    object->transform().DetachFromParent();
}

void MainLoop::DestroyRecursive(SceneObject* o) {
    o->MarkDestroyed();
    scheduler_.StopAllOfObject(*o);
    for (const auto& c : o->components()) {
        c->runtime().destroyed = true;
        o->NoteTreeChange();
        c->SetLive(false);
    }
    pendingDestroy_.push_back(o);
    for (Transform* child : o->transform().children()) DestroyRecursive(&child->gameObject());
    // Handles die last so OnDisable above could still reach this object's components.
    for (const auto& c : o->components()) c->ReleaseHandle();
    o->ReleaseHandle();
}

void MainLoop::Destroy(Component* component) {
    if (!component) return;
    SceneObject& owner = component->gameObject();
    if (component == &owner.transform()) {
        Destroy(&owner);
        return;
    }
    if (component->runtime().destroyed) return;
    owner.DestroyComponent(component);
    pendingComponentDestroy_.push_back(component);
}

void MainLoop::FlushDestroyed() {
    if (pendingDestroy_.empty() && pendingComponentDestroy_.empty()) return;
    // Components destroyed one by one: their OnDestroy, then drop them from their (surviving) objects.
    // Nothing is freed until no hook adds more, so every pointer in the list stays valid.
    if (!pendingComponentDestroy_.empty()) {
        // Borrowed lists: objects come and go every few frames, and an OnDestroy may flush again.
        Scratch<SceneObject*> ownerList;
        Scratch<Component*> componentList;
        std::vector<SceneObject*>& owners = *ownerList;
        std::vector<Component*>& components = *componentList;
        while (!pendingComponentDestroy_.empty()) {
            components.clear();
            components.swap(pendingComponentDestroy_);
            for (Component* c : components) {
                owners.push_back(&c->gameObject());
                RunOnDestroy(*c);
            }
        }
        std::sort(owners.begin(), owners.end());
        owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
        for (SceneObject* o : owners)
            if (!o->destroyed()) o->ReleaseDestroyedComponents();
    }
    if (pendingDestroy_.empty()) return;
    Scratch<SceneObject*> batchList;
    std::vector<SceneObject*>& batch = *batchList;
    batch.swap(pendingDestroy_);
    for (SceneObject* o : batch)
        for (size_t i = 0; i < o->components().size(); ++i) {
            Component* c = o->components()[i].get();
            if (c != &o->transform()) RunOnDestroy(*c);
        }
    // Destroyed objects leave the hook lists before their memory goes.
    for (HookList list : kHookLists) {
        Hooks& h = hooks(list);
        for (SceneObject* o : batch)
            for (const auto& c : o->components()) {
                int& idx = c->runtime().indexIn(list);
                if (idx >= 0) {
                    h.entries[static_cast<size_t>(idx)] = nullptr;
                    idx = -1;
                    h.dirty = true;
                }
            }
        // A flush from inside a hook pass must not move the entries that pass is walking.
        if (h.dirty && !h.walking) CompactHooks(list);
    }
    std::sort(batch.begin(), batch.end());
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                  [&](const std::unique_ptr<SceneObject>& o) {
                                      return std::binary_search(batch.begin(), batch.end(), o.get());
                                  }),
                   objects_.end());
    // Anything destroyed by an OnDestroy hook goes in the next flush.
    if (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) FlushDestroyed();
}

void MainLoop::RunOnDestroy(Component& c) {
    auto& rt = c.runtime();
    // A component destroyed on its own and then with its object still gets one OnDestroy.
    if (!rt.created || rt.destroyHookRun) return;
    rt.destroyHookRun = true;
    c.OnDestroy();
}

SceneObject* MainLoop::Find(std::string_view name) const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

SceneObject* MainLoop::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy() && o->tag() == tag) return o.get();
    return nullptr;
}

void MainLoop::FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const {
    for (const auto& o : objects_)
        if (!o->destroyed() && o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
}

void MainLoop::LoadScene(const std::string& name) {
    pendingScene_ = name;
    hasPendingScene_ = true;
}

bool MainLoop::LoadSceneNow(const std::string& name) {
    pendingScene_ = name;
    hasPendingScene_ = true;
    return PerformSceneLoad();
}

bool MainLoop::PerformSceneLoad() {
    hasPendingScene_ = false;
    const std::string name = pendingScene_;
    for (auto& s : systems_) s->BeforeSceneUnload();
    // Everything not marked to survive goes, roots first so whole subtrees go together.
    std::vector<SceneObject*> doomed;
    for (const auto& o : objects_)
        if (!o->destroyed() && !o->transform().parent() && !o->persistent()) doomed.push_back(o.get());
    for (SceneObject* o : doomed) Destroy(o);
    FlushDestroyed();
    if (!SceneLoader()) {
        Log::Error("no scene loader installed; cannot load scene \"{}\"", name);
        return false;
    }
    // The loader may name the scene before building it (its hooks read the name): only its result counts.
    if (!SceneLoader()(*this, name)) return false;
    sceneName_ = name;
    ++sceneLoads_;
    return true;
}

}  // namespace engine
