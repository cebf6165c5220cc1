#include "engine/core/BlockPool.h"
#include "engine/routine/Routine.h"

namespace engine::detail {

// Routines start and end all the time (every pickup, every swing): their frames are recycled.
void* RoutinePromise::operator new(std::size_t size) { return BlockPool::Allocate(size); }

void RoutinePromise::operator delete(void* frame, std::size_t size) noexcept { BlockPool::Release(frame, size); }

}  // namespace engine::detail
