#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

/// Common parent of a level's trap nets; holds the trap points no trap stands on.
class TrapSpawner final : public engine::Component {
    ENGINE_COMPONENT(TrapSpawner, engine::Component)
public:
    std::vector<engine::Ref<engine::Transform>> trapBirthPoint;

    /// The point for a trap that stood at `lastPoint` (none at its first placement); none when the
    /// level gave no point at all.
    engine::Transform* GetPoint(engine::Transform* lastPoint);
    bool IsRenew() const { return !trapBirthPoint.empty(); }

private:
    bool reportedEmpty_ = false;
};

}  // namespace game
