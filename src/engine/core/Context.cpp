#include "engine/core/Context.h"

namespace engine {

namespace detail {
constinit ContextStorage g_context;
}  // namespace detail

std::size_t Context::NextPartId() {
    static std::size_t next = 0;
    return next++;
}

void Context::Reset() {
    time = TimeState{};
    for (auto& part : parts_)
        if (part) part->Reset();
}

}  // namespace engine
