#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/CallArg.h"

namespace engine {

class Component;
struct MethodInfo;

/// Methods called by name after a delay, in scaled time. Dropped when their component is destroyed;
/// they go on while it is inactive.
class DelayedCalls {
public:
    void Add(Component& c, std::string_view method, float delay, float interval, bool repeating, CallArg arg);
    void Cancel(const Component& c, std::string_view method);
    bool IsPending(const Component& c, std::string_view method) const;
    /// Phase 6.
    void RunDue();
    void Clear() { calls_.clear(); }
    size_t pendingCount() const;

private:
    struct Call {
        Ref<Component> target;
        const Component* raw = nullptr;
        const MethodInfo* method = nullptr;
        double due = 0;
        float interval = 0;
        bool repeating = false;
        bool cancelled = false;
        int64_t notBeforeFrame = 0;
        CallArg arg;
    };
    std::vector<Call> calls_;
    bool running_ = false;
};

}  // namespace engine
