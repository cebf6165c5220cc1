#include "engine/core/Ref.h"

#include <cassert>

namespace engine {
namespace {
struct Entry {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// Slot 0 stays empty so a default Ref never resolves.
std::vector<Entry>& Table() {
    static std::vector<Entry> table(1);
    return table;
}
std::vector<uint32_t>& FreeSlots() {
    static std::vector<uint32_t> free;
    return free;
}
}  // namespace

Object::Object() {
    auto& table = Table();
    auto& free = FreeSlots();
    if (!free.empty()) {
        slot_ = free.back();
        free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(table.size());
        table.emplace_back();
    }
    table[slot_].object = this;
    generation_ = table[slot_].generation;
}

Object::~Object() { ReleaseHandle(); }

bool Object::IsAlive() const { return slot_ != 0 && Table()[slot_].generation == generation_; }

void Object::ReleaseHandle() {
    if (slot_ == 0) return;
    auto& e = Table()[slot_];
    if (e.object == this && e.generation == generation_) {
        e.object = nullptr;
        ++e.generation;
        FreeSlots().push_back(slot_);
    }
}

Object* Object::Resolve(uint32_t slot, uint32_t generation) {
    if (slot == 0) return nullptr;
    const auto& table = Table();
    if (slot >= table.size()) return nullptr;
    const Entry& e = table[slot];
    return e.generation == generation ? e.object : nullptr;
}

}  // namespace engine
