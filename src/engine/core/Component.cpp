/*
 * Gives a component its enable switch, timed routines and calls by method name. Apart from
 * CallMethod, which looks the method up in the component's own type and runs it at once, the work
 * is handed to the running MainLoop, with the component passed along as the owner of its routines
 * and calls. A component without an owner, destroyed, or on an inactive object can still change
 * its enabled flag, but starts no routine.
 */
#include "engine/core/Component.h"

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

Component::~Component() = default;

const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    // Stored before the loop is told, so a nested call with the same value returns at the check
    // above.
    enabled_ = value;
    if (!owner_ || rt_.destroyed || !owner_->activeInHierarchy()) return;
    auto& loop = MainLoop::Current();
    if (value) loop.OnComponentLive(*this);
    else loop.OnComponentDead(*this);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string_view name) {
    // An invalid routine gives a default handle without a warning.
    if (!routine.valid()) return {};
    if (!owner_ || rt_.destroyed || !owner_->activeInHierarchy()) {
        // Like a routine started on an inactive object: it never runs.
        Log::Warning("routine \"{}\" not started: {} is inactive", name, owner_ ? owner_->name() : "?");
        return {};
    }
    return MainLoop::Current().scheduler().Start(*this, std::move(routine), name);
}

void Component::StopRoutine(std::string_view name) { MainLoop::Current().scheduler().StopNamed(*this, name); }
void Component::StopRoutine(RoutineHandle handle) { MainLoop::Current().scheduler().Stop(handle); }
void Component::StopAllRoutines() { MainLoop::Current().scheduler().StopAllOf(*this); }

void Component::CallLater(std::string_view method, float delay) {
    // Interval 0 and false make it a single call; CallRepeating passes its interval and true.
    MainLoop::Current().delayedCalls().Add(*this, method, delay, 0, false, CallArg());
}
void Component::CallLater(std::string_view method, float delay, CallArg arg) {
    MainLoop::Current().delayedCalls().Add(*this, method, delay, 0, false, std::move(arg));
}
void Component::CallRepeating(std::string_view method, float delay, float interval) {
    MainLoop::Current().delayedCalls().Add(*this, method, delay, interval, true, CallArg());
}
void Component::CancelCalls(std::string_view method) { MainLoop::Current().delayedCalls().Cancel(*this, method); }
bool Component::IsCallPending(std::string_view method) const {
    return MainLoop::Current().delayedCalls().IsPending(*this, method);
}

bool Component::CallMethod(std::string_view method, const CallArg& arg) {
    const MethodInfo* m = Type().FindMethod(method);
    if (!m) {
        Log::Warning("{} on {} has no method \"{}\" to call", Type().name, owner_ ? owner_->name() : "?", method);
        return false;
    }
    // The result only says that the method was found and called.
    m->call(*this, arg);
    return true;
}

}  // namespace engine
