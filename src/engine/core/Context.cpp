/*
 * Numbers part types from 0 in order of first use, and resets timing before the parts that exist.
 */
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
    for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i]) parts_[i]->Reset();
}

}  // namespace engine
