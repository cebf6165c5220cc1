/*
 * Gives each Object a slot in the context's handle table, reusing freed slots before growing it;
 * releasing raises the slot's generation, so copies of the old number no longer match.
 */
#include "engine/core/Ref.h"

#include <cassert>

#include "engine/core/Context.h"

namespace engine {
namespace {
using Entry = HandleTable::Entry;
detail::FlatArray<Entry>& Table() { return Context::Get().handles.entries; }
detail::FlatArray<uint32_t>& FreeSlots() { return Context::Get().handles.free; }
}  // namespace

Object::Object() {
    auto& table = Table();
    auto& free = FreeSlots();
    if (!free.empty()) {
        slot_ = free.back();
        free.pop_back();
    } else {
        if (table.empty()) table.push_back(Entry{});  // slot 0, never handed out
        slot_ = static_cast<uint32_t>(table.size());
        table.push_back(Entry{});
    }
    table[slot_].object = this;
    generation_ = table[slot_].generation;
}

Object::~Object() { ReleaseHandle(); }

bool Object::IsAlive() const { return slot_ != 0 && Table()[slot_].generation == generation_; }

void Object::ReleaseHandle() {
    if (slot_ == 0) return;
    auto& e = Table()[slot_];
    // A second call finds the generation already raised, so a destructor that runs after an
    // earlier release cannot put the slot on the free list twice.
    if (e.object == this && e.generation == generation_) {
        e.object = nullptr;
        ++e.generation;
        FreeSlots().push_back(slot_);
    }
}

}  // namespace engine
