#pragma once
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/routine/DelayedCalls.h"
#include "engine/routine/Scheduler.h"

namespace engine {

/// A module of the engine that takes part in the frame (physics, tweens, animators, drawing, input).
/// Each phase method is called at its place in the frame; unused ones stay empty.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PollInput() {}                ///< phase 1
    virtual void SimulatePhysics(float step) {} ///< phase 4, after the OnPhysicsStep hooks
    virtual void UpdateTweens() {}             ///< phase 7
    virtual void UpdateAnimators() {}          ///< phase 8
    virtual void Draw() {}                     ///< phase 10
    virtual void BeforeSceneUnload() {}        ///< a scene load is about to destroy the scene's objects
    /// Lower runs first within a phase.
    virtual int Order() const { return 0; }
};

/// Loads a scene by name into the loop; installed by the io module.
using SceneLoadFunction = std::function<bool(MainLoop&, const std::string& sceneName)>;

/// Owns the objects of the running game and runs the frame in its fixed phases.
class MainLoop {
public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    /// The loop of this process (the latest constructed one that still lives).
    static MainLoop& Current();
    static bool HasCurrent();

    // ---- frame ----
    /// Runs one frame with this much unscaled time since the last one.
    void Frame(float unscaledDelta);
    /// Runs pending OnStart hooks now (also done at the start points of the frame).
    void RunPendingStarts();

    // ---- objects ----
    /// Creates an active, empty object (its OnCreate hooks run as components are added).
    SceneObject* CreateObject(const std::string& name, Transform* parent = nullptr, bool active = true);
    /// The object and its descendants read as none at once and are removed at the end of the frame.
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    /// Flushes destruction now (the frame does this at its end).
    void FlushDestroyed();
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    /// Objects created since this loop began (benchmarks tell frames that create from frames that reuse).
    uint64_t objectsCreated() const { return objectsCreated_; }

    SceneObject* Find(std::string_view name) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    void FindAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    template <typename T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            if (T* t = o->template GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <typename T>
    void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const {
        for (const auto& o : objects_) {
            if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
            o->template GetComponents<T>(out);
        }
    }

    // ---- scenes ----
    /// Requests a load at the end of this frame; the new scene's first frame is the next one.
    void LoadScene(const std::string& name);
    /// Loads now (used by the host before the first frame). Returns false on failure.
    bool LoadSceneNow(const std::string& name);
    const std::string& sceneName() const { return sceneName_; }
    void SetSceneName(std::string n) { sceneName_ = std::move(n); }
    /// Installs the scene loader; returns the one it replaces.
    static SceneLoadFunction SetSceneLoader(SceneLoadFunction f);
    /// Called after each scene load with the scene's name (the host uses it for reporting).
    int sceneLoadCount() const { return sceneLoads_; }

    // ---- systems ----
    template <typename S>
    S& GetSystem() {
        if (EngineSystem* found = FindSystemOf(typeid(S))) return static_cast<S&>(*found);
        auto sys = std::make_unique<S>(*this);
        S& ref = *sys;
        AddSystem(typeid(S), std::move(sys));
        return ref;
    }
    template <typename S>
    S* FindSystem() const {
        return static_cast<S*>(FindSystemOf(typeid(S)));
    }

    Scheduler& scheduler() { return scheduler_; }
    DelayedCalls& delayedCalls() { return delayedCalls_; }

    // ---- runtime, used by SceneObject and Component ----
    void OnComponentLive(Component& c);
    void OnComponentDead(Component& c);
    void QueueStart(Component& c);
    /// Number of OnFrame hooks registered; benchmarks and tests read it.
    size_t frameHookCount() const { return hooks(HookList::Frame).entries.size(); }
    bool InFrame() const { return inFrame_; }

private:
    void AddSystem(const std::type_info& type, std::unique_ptr<EngineSystem> sys);
    EngineSystem* FindSystemOf(const std::type_info& type) const {
        // A loop has a handful of systems, asked for many times a frame: a look along them is cheaper
        // than hashing the type's name. The second look finds a type whose record is not unique.
        for (const auto& [t, s] : systemIndex_)
            if (t == &type) return s;
        for (const auto& [t, s] : systemIndex_)
            if (*t == type) return s;
        return nullptr;
    }
    struct Hooks {
        std::vector<Component*> entries;  // null where a component left during a pass
        bool dirty = false;
        bool walking = false;  // a pass is running over it: entries must not move
    };
    Hooks& hooks(HookList list) { return hooks_[Index(list)]; }
    const Hooks& hooks(HookList list) const { return hooks_[Index(list)]; }
    void RunHooks(HookList list);
    void CompactHooks(HookList list);
    void DestroyRecursive(SceneObject* o);
    void RunOnDestroy(Component& c);
    bool PerformSceneLoad();

    std::vector<std::unique_ptr<SceneObject>> objects_;
    uint64_t objectsCreated_ = 0;
    std::vector<SceneObject*> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    Hooks hooks_[kHookListCount];
    std::vector<Ref<Component>> startQueue_;
    std::vector<Ref<Component>> startBatch_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    std::vector<std::pair<const std::type_info*, EngineSystem*>> systemIndex_;
    Scheduler scheduler_;
    DelayedCalls delayedCalls_;
    std::string sceneName_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    int sceneLoads_ = 0;
    double accumulator_ = 0;
    bool inFrame_ = false;
    MainLoop* previous_ = nullptr;
};

/// A scene loader for one scope (a test's stand-in): the previous loader is back when the scope ends,
/// however it ends, so no later test loads through a lambda whose captures are gone.
class ScopedSceneLoader {
public:
    explicit ScopedSceneLoader(SceneLoadFunction f) : previous_(MainLoop::SetSceneLoader(std::move(f))) {}
    ~ScopedSceneLoader() { MainLoop::SetSceneLoader(std::move(previous_)); }
    ScopedSceneLoader(const ScopedSceneLoader&) = delete;
    ScopedSceneLoader& operator=(const ScopedSceneLoader&) = delete;

private:
    SceneLoadFunction previous_;
};

/// Shorthands for the running loop, named as game code expects them.
namespace Scene {
inline SceneObject* Find(std::string_view name) { return MainLoop::Current().Find(name); }
inline SceneObject* FindWithTag(std::string_view tag) { return MainLoop::Current().FindWithTag(tag); }
inline void Load(const std::string& name) { MainLoop::Current().LoadScene(name); }
inline const std::string& ActiveName() { return MainLoop::Current().sceneName(); }
}  // namespace Scene

inline SceneObject* CreateObject(const std::string& name, Transform* parent = nullptr) {
    return MainLoop::Current().CreateObject(name, parent);
}
inline void Destroy(SceneObject* o) { MainLoop::Current().Destroy(o); }
inline void Destroy(Component* c) { MainLoop::Current().Destroy(c); }

}  // namespace engine
