#include <cstddef>
#include <new>

#include "engine/routine/Routine.h"

namespace engine::detail {
namespace {

// Frames are rounded up to 64 bytes; larger ones than the last class go to the heap as they are.
constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 32;

struct FreeFrame {
    FreeFrame* next;
};

// Routines live on the thread that runs the frame loop; each thread keeps its own lists.
thread_local FreeFrame* t_free[kClasses] = {};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // let the sanitizer see every frame's own lifetime
#else
constexpr bool kPooled = true;
#endif

std::size_t ClassOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* RoutinePromise::operator new(std::size_t size) {
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) return ::operator new(size);
    if (FreeFrame* f = t_free[c]) {
        t_free[c] = f->next;
        return f;
    }
    return ::operator new((c + 1) * kGrain);
}

void RoutinePromise::operator delete(void* frame, std::size_t size) noexcept {
    const std::size_t c = ClassOf(size);
    if (!kPooled || c >= kClasses) {
        ::operator delete(frame);
        return;
    }
    auto* f = static_cast<FreeFrame*>(frame);
    f->next = t_free[c];
    t_free[c] = f;
}

}  // namespace engine::detail
