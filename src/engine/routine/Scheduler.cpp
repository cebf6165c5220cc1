/*
 * Keeps running coroutines in a table of reusable entries, one for each live routine. Start and
 * StartChild fill an entry and run the routine at once up to its first wait; a wait only notes in
 * the promise what it waits for, and the two frame passes poll those notes and resume what is
 * ready. Ended and stopped routines go through Kill, which destroys the frame and frees the slot.
 * Resuming or destroying a frame runs user code that may start or stop routines, so entries are
 * addressed by index and handle and looked up again afterwards.
 */
#include "engine/routine/Scheduler.h"

#include "engine/core/Component.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

// Only notes the start and the length. Even a wait of 0 seconds suspends, and Ready looks at it in
// a later frame.
void WaitSeconds::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept {
    h.promise().wait = WaitKind::Seconds;
    h.promise().waitStart = Time::time;
    h.promise().waitSeconds = seconds;
}

void WaitUnscaledSeconds::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const noexcept {
    h.promise().wait = WaitKind::UnscaledSeconds;
    h.promise().waitStart = Time::unscaledTime;
    h.promise().waitSeconds = seconds;
}

// Release hands over the frame, so the destructor of this Routine no longer destroys it. Returning
// false lets the parent go on without suspending.
bool Routine::await_suspend(std::coroutine_handle<detail::RoutinePromise> parent) {
    return MainLoop::Current().scheduler().StartChild(Release(), parent);
}

Scheduler::Scheduler() { entries_.reserve(64); }
Scheduler::~Scheduler() { Clear(); }

// May grow the vector, so no Entry reference or pointer may be kept across this call.
size_t Scheduler::Allocate() {
    if (!free_.empty()) {
        const size_t i = free_.back();
        free_.pop_back();
        return i;
    }
    entries_.emplace_back();
    return entries_.size() - 1;
}

// A slot is reused after its routine ends, so the id must match as well. Ids start at 1, hence a
// default handle with id 0 finds nothing.
Scheduler::Entry* Scheduler::Find(RoutineHandle h) {
    if (h.slot >= entries_.size()) return nullptr;
    Entry& e = entries_[h.slot];
    return e.alive && e.id == h.id ? &e : nullptr;
}

const Scheduler::Entry* Scheduler::Find(RoutineHandle h) const {
    return const_cast<Scheduler*>(this)->Find(h);
}

// The callers set the name, and the child's waiter, after this call and before Resume. Link reads
// e.object, so the object has to be stored first.
RoutineHandle Scheduler::Fill(size_t index, Routine::Handle routine, Ref<Component> owner, const SceneObject* object) {
    Entry& e = entries_[index];
    e.handle = routine;
    e.owner = std::move(owner);
    e.object = object;
    Link(index);
    e.id = nextId_++;
    e.waiter = {};
    e.alive = true;
    e.running = false;
    e.stopRequested = false;
    ++alive_;
    const RoutineHandle h{e.id, static_cast<uint32_t>(index)};
    routine.promise().self = h;
    routine.promise().wait = WaitKind::None;
    return h;
}

// Puts the entry at the head of its object's chain. If the head for the slot was 2 and entry 7
// comes in, 7 points on to 2, 2 points back to 7 and the head becomes 7.
void Scheduler::Link(size_t index) {
    Entry& e = entries_[index];
    if (!e.object) return;
    const uint32_t slot = e.object->HandleSlot();
    if (slot == 0) return;
    if (slot >= objectHeads_.size()) objectHeads_.resize(slot + 1, kNone);
    e.objectSlot = slot;
    e.prevOfObject = kNone;
    e.nextOfObject = objectHeads_[slot];
    if (e.nextOfObject != kNone) entries_[e.nextOfObject].prevOfObject = static_cast<uint32_t>(index);
    objectHeads_[slot] = static_cast<uint32_t>(index);
}

void Scheduler::Unlink(size_t index) {
    Entry& e = entries_[index];
    if (e.objectSlot == 0) return;
    if (e.prevOfObject != kNone) entries_[e.prevOfObject].nextOfObject = e.nextOfObject;
    else objectHeads_[e.objectSlot] = e.nextOfObject;
    if (e.nextOfObject != kNone) entries_[e.nextOfObject].prevOfObject = e.prevOfObject;
    e.objectSlot = 0;
    e.prevOfObject = e.nextOfObject = kNone;
}

// The body runs to its first wait before this returns, so the handle may already belong to an
// ended routine.
RoutineHandle Scheduler::Start(Component& owner, Routine routine, std::string_view name) {
    const size_t i = Allocate();
    const RoutineHandle h = Fill(i, routine.Release(), Ref<Component>(&owner), &owner.gameObject());
    entries_[i].name.assign(name.data(), name.size());
    Resume(i);
    return h;
}

bool Scheduler::StartChild(Routine::Handle child, Routine::Handle parent) {
    // The child belongs to the parent's owner.
    const RoutineHandle parentHandle = parent.promise().self;
    const Entry* p = Find(parentHandle);
    // A parent that the scheduler does not hold cannot be woken later, so the child is dropped
    // unrun.
    if (!p || p->handle != parent) {
        child.destroy();
        return false;
    }
    // Copied out because Allocate can move the entries and leave p dangling.
    Ref<Component> owner = p->owner;
    const SceneObject* object = p->object;
    const size_t i = Allocate();  // may move the entries
    const RoutineHandle childHandle = Fill(i, child, std::move(owner), object);
    entries_[i].name = entries_[parentHandle.slot].name;
    entries_[i].waiter = parentHandle;
    Resume(i);
    if (!IsRunning(childHandle)) return false;  // ended at once: the parent goes on
    parent.promise().wait = WaitKind::Routine;
    parent.promise().waitingOn = childHandle;
    return true;
}

// The wait is cleared first, so after the resume it shows only what this run asked for.
void Scheduler::Resume(size_t index, bool atEnd) {
    Entry* e = &entries_[index];
    e->running = true;
    e->resumedFrame = Time::frameCount;
    e->resumedAtEnd = atEnd;
    e->handle.promise().wait = WaitKind::None;
    Routine::Handle h = e->handle;
    h.resume();
    e = &entries_[index];  // the vector may have grown while it ran
    e->running = false;
    if (!h.done() && !e->stopRequested) return;
    // A stopped routine does not wake its waiter directly; the parent goes on in a ResumeFrame
    // pass, where Ready sees that the child is gone.
    const bool finished = h.done() && !e->stopRequested;
    // Copied before Kill frees the slot, because destructors in the frame may start a routine that
    // takes it over.
    const RoutineHandle ended{e->id, static_cast<uint32_t>(index)};
    const RoutineHandle waiter = e->waiter;
    Kill(index);
    // A routine awaiting this one goes on now, wherever the two sit in the list.
    if (finished) ResumeWaiter(waiter, ended, atEnd);
}

void Scheduler::ResumeWaiter(RoutineHandle waiter, RoutineHandle ended, bool atEnd) {
    Entry* p = Find(waiter);
    // During StartChild the parent is still running, so a child that ends at once is not handled
    // here but by the return value there.
    if (!p || p->running || p->stopRequested) return;
    const auto& promise = p->handle.promise();
    if (promise.wait != WaitKind::Routine || promise.waitingOn != ended) return;
    if (p->owner) Resume(waiter.slot, atEnd);
    else Kill(waiter.slot);
}

void Scheduler::Kill(size_t index) {
    Entry& e = entries_[index];
    if (!e.alive) return;
    // A coroutine may only be destroyed while suspended. The request is noted, and Resume finishes
    // the job once control comes back.
    if (e.running) {
        e.stopRequested = true;
        return;
    }
    e.alive = false;
    --alive_;
    Unlink(index);
    // Destroying the frame comes last: its destructors may start a routine that reuses this slot
    // or moves the vector, so e is not touched after it.
    Routine::Handle h = e.handle;
    e.handle = {};
    e.owner.Reset();
    e.object = nullptr;
    free_.push_back(index);
    if (h) h.destroy();
}

void Scheduler::Stop(RoutineHandle handle) {
    if (Find(handle)) Kill(handle.slot);
}

template <typename Match>
void Scheduler::StopOfObject(const SceneObject& object, Match match) {
    const uint32_t slot = object.HandleSlot();
    if (slot == 0 || slot >= objectHeads_.size()) return;
    // Gathered first: ending a routine runs its frame's destructors, which may stop others.
    stopping_.clear();
    for (uint32_t i = objectHeads_[slot]; i != kNone; i = entries_[i].nextOfObject) {
        const Entry& e = entries_[i];
        if (e.alive && e.object == &object && match(e)) stopping_.push_back(RoutineHandle{e.id, i});
    }
    // Kill may start routines through destructors and so reuse this list: walk a moved-out copy.
    std::vector<RoutineHandle> batch = std::move(stopping_);
    // Handles are checked again because ending one routine may already have ended another in the
    // batch.
    for (const RoutineHandle& h : batch)
        if (Find(h)) Kill(h.slot);
    batch.clear();
    stopping_ = std::move(batch);
}

void Scheduler::StopNamed(const Component& owner, std::string_view name) {
    // A child takes its parent's owner and name, so stopping by name ends both.
    StopOfObject(owner.gameObject(), [&](const Entry& e) { return e.owner.Get() == &owner && e.name == name; });
}

void Scheduler::StopAllOf(const Component& owner) {
    StopOfObject(owner.gameObject(), [&](const Entry& e) { return e.owner.Get() == &owner; });
}

void Scheduler::StopAllOfObject(const SceneObject& object) {
    StopOfObject(object, [](const Entry&) { return true; });
}

bool Scheduler::IsRunning(RoutineHandle h) const {
    const Entry* e = Find(h);
    return e && !e->stopRequested;
}

size_t Scheduler::runningCount() const { return alive_; }

bool Scheduler::Ready(const Entry& e, bool endOfFrame) {
    const auto& p = e.handle.promise();
    if (endOfFrame) return p.wait == WaitKind::EndOfFrame;
    switch (p.wait) {
        // None is left when a routine suspends on something that notes no wait; it counts as a
        // wait for the next frame.
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        // A small tolerance: frame times summed in floating point land a hair short of round numbers.
        case WaitKind::Seconds: return Time::time - p.waitStart + 1e-5 >= p.waitSeconds;
        case WaitKind::UnscaledSeconds: return Time::unscaledTime - p.waitStart + 1e-5 >= p.waitSeconds;
        // An empty condition counts as met.
        case WaitKind::Condition: return !p.condition || p.condition();
        case WaitKind::Routine: return !IsRunning(p.waitingOn);
        default: return false;
    }
}

void Scheduler::ResumeFrame() {
    // Anything that already ran this frame (started now, or resumed earlier) waits for the next one.
    const size_t n = entries_.size();
    // Entries appended during the pass lie beyond n; a reused slot below n is skipped by its
    // resumedFrame.
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (!e.alive || e.running || e.stopRequested || e.resumedFrame == Time::frameCount) continue;
        if (!e.owner) {
            Kill(i);
            continue;
        }
        if (e.handle.promise().wait == WaitKind::EndOfFrame) continue;
        if (Ready(e, false)) Resume(i);
    }
}

void Scheduler::ResumeEndOfFrame() {
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (!e.alive || e.running || e.stopRequested) continue;
        if (!e.owner) {
            Kill(i);
            continue;
        }
        // Only a resume by this pass counts. A routine resumed earlier in the frame that then
        // waits for its end still runs here, while a loop over WaitEndOfFrame runs once a frame.
        if (e.resumedAtEnd && e.resumedFrame == Time::frameCount) continue;
        if (Ready(e, true)) Resume(i, true);
    }
}

void Scheduler::Clear() {
    for (size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].running = false;
        Kill(i);
    }
    // nextId_ is not reset, so handles from before never match entries filled later.
    entries_.clear();
    free_.clear();
    objectHeads_.clear();
}

}  // namespace engine
