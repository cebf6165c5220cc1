#include "engine/routine/DelayedCalls.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void DelayedCalls::Add(Component& c, std::string_view method, float delay, float interval, bool repeating,
                       CallArg arg) {
    const MethodInfo* m = c.Type().FindMethod(method);
    if (!m) {
        Log::Warning("{} on {}: no method \"{}\" to call later; skipped", c.Type().name, c.gameObject().name(), method);
        return;
    }
    Call call;
    call.target = &c;
    call.raw = &c;
    call.method = m;
    call.due = Time::time + delay;
    call.interval = interval > 0 ? interval : 0;
    call.repeating = repeating;
    call.arg = std::move(arg);
    // Added by a call that is running now: wait for a later frame even when a free slot lies ahead.
    if (running_) call.notBeforeFrame = Time::frameCount + 1;
    // Reuse a finished slot so steady play allocates nothing.
    for (Call& slot : calls_)
        if (slot.cancelled || !slot.target) {
            slot = std::move(call);
            return;
        }
    calls_.push_back(std::move(call));
}

void DelayedCalls::Cancel(const Component& c, std::string_view method) {
    for (Call& call : calls_)
        if (!call.cancelled && call.raw == &c && call.target && (method.empty() || call.method->name == method))
            call.cancelled = true;
}

bool DelayedCalls::IsPending(const Component& c, std::string_view method) const {
    for (const Call& call : calls_)
        if (!call.cancelled && call.raw == &c && call.target && (method.empty() || call.method->name == method))
            return true;
    return false;
}

size_t DelayedCalls::pendingCount() const {
    size_t n = 0;
    for (const Call& call : calls_)
        if (!call.cancelled && call.target) ++n;
    return n;
}

void DelayedCalls::RunDue() {
    // Calls added while running wait for a later frame; index loop because the list may grow.
    const size_t n = calls_.size();
    running_ = true;
    for (size_t i = 0; i < n; ++i) {
        if (calls_[i].cancelled || calls_[i].notBeforeFrame > Time::frameCount) continue;
        Component* target = calls_[i].target.Get();
        if (!target) {
            calls_[i].cancelled = true;  // component destroyed: the call is dropped
            continue;
        }
        if (Time::time + 1e-5 < calls_[i].due) continue;
        const MethodInfo* m = calls_[i].method;
        if (calls_[i].repeating) {
            calls_[i].due += calls_[i].interval > 0 ? calls_[i].interval : Time::deltaTime;
        } else {
            calls_[i].cancelled = true;
        }
        // Copy the argument: the call may add calls and move the vector.
        const CallArg arg = calls_[i].arg;
        m->call(*target, arg);
    }
    running_ = false;
}

}  // namespace engine
