/*
 * Hands out points for traps and takes back the ones they leave. A drawn point is erased from
 * trapBirthPoint before it is returned, so the next trap to ask draws from what remains.
 */
#include "game/beasts/TrapSpawner.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

ENGINE_REGISTER_COMPONENT(TrapSpawner) { b.Field("trapBirthPoint", &TrapSpawner::trapBirthPoint); }

engine::Transform* TrapSpawner::GetPoint(engine::Transform* lastPoint) {
    // Points destroyed with their level read as none: drop them instead of placing a trap on nothing.
    for (size_t i = trapBirthPoint.size(); i-- > 0;)
        if (!trapBirthPoint[i]) trapBirthPoint.erase(trapBirthPoint.begin() + static_cast<long>(i));
    if (lastPoint && trapBirthPoint.empty()) {
        trapBirthPoint.emplace_back(lastPoint);
        return lastPoint;
    }
    if (trapBirthPoint.empty()) {
        if (!reportedEmpty_)
            engine::Log::Warning("TrapSpawner '{}' has no free trap point: add one to trapBirthPoint",
                                 gameObject().name());
        reportedEmpty_ = true;
        return nullptr;
    }
    // A trap with no last point takes the first entry, so first placements follow the list order;
    // later moves are random.
    const int index = lastPoint ? engine::Random::Range(0, static_cast<int>(trapBirthPoint.size())) : 0;
    engine::Transform* point = trapBirthPoint[static_cast<size_t>(index)].Get();
    trapBirthPoint.erase(trapBirthPoint.begin() + index);
    // Added after the draw, so this call does not make it a candidate: leaving A with B and C free
    // may give B, and C and A remain.
    if (lastPoint) trapBirthPoint.emplace_back(lastPoint);
    return point;
}

}  // namespace game
