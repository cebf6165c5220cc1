#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class Component;
class SceneObject;

/// Runs the timed routines of all components. Entries are reused, so steady-state frames allocate nothing.
class Scheduler {
public:
    Scheduler();
    ~Scheduler();
    RoutineHandle Start(Component& owner, Routine routine, std::string_view name);
    void Stop(RoutineHandle h);
    void StopNamed(const Component& owner, std::string_view name);
    void StopAllOf(const Component& owner);
    void StopAllOfObject(const SceneObject& object);
    bool IsRunning(RoutineHandle h) const;
    /// Phase 6: routines waiting for the next frame, for seconds or for a condition.
    void ResumeFrame();
    /// Phase 11: routines waiting for the end of the frame.
    void ResumeEndOfFrame();
    size_t runningCount() const;
    void Clear();

    /// Starts a routine awaited by `parent`; returns false when it ended at once.
    bool StartChild(Routine::Handle child, Routine::Handle parent);

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    struct Entry {
        Routine::Handle handle{};
        Ref<Component> owner;
        const SceneObject* object = nullptr;
        // The object's routines form a chain, so stopping them walks only theirs.
        uint32_t objectSlot = 0;  // the object's handle slot while linked, 0 when not
        uint32_t prevOfObject = kNone;
        uint32_t nextOfObject = kNone;
        std::string name;
        uint64_t id = 0;
        RoutineHandle waiter;  // the parent awaiting this routine's end
        bool alive = false;
        bool running = false;  // being resumed right now: destroy after it suspends
        bool stopRequested = false;
        int64_t resumedFrame = -1;  // a routine resumes at most once per pass
        bool resumedAtEnd = false;
    };
    bool Ready(const Entry& e, bool endOfFrame);
    void Resume(size_t index, bool atEnd = false);
    void Kill(size_t index);
    void ResumeWaiter(RoutineHandle waiter, RoutineHandle ended, bool atEnd);
    /// The live entry of a handle, or null once its routine has ended.
    Entry* Find(RoutineHandle h);
    const Entry* Find(RoutineHandle h) const;
    size_t Allocate();
    RoutineHandle Fill(size_t index, Routine::Handle routine, Ref<Component> owner, const SceneObject* object);
    void Link(size_t index);
    void Unlink(size_t index);
    /// Stops the routines of `object` that `match` picks, walking only that object's chain.
    template <typename Match>
    void StopOfObject(const SceneObject& object, Match match);
    std::vector<Entry> entries_;
    std::vector<uint32_t> objectHeads_;  // by object handle slot: first routine entry, or kNone
    std::vector<RoutineHandle> stopping_;  // reused by StopOfObject
    std::vector<size_t> free_;
    uint64_t nextId_ = 1;
    size_t alive_ = 0;
};

}  // namespace engine
