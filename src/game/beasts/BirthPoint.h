#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

/// Start of a beast's route; its children are the further route points, walked in child order.
class BirthPoint final : public engine::Component {
    ENGINE_COMPONENT(BirthPoint, engine::Component)
public:
    std::vector<engine::Ref<engine::Transform>> pathList;
    engine::Vec3 startPos{0, 0, 0};

    void OnCreate() override;
};

}  // namespace game
