#pragma once
#include <string>

#include "engine/core/Component.h"

namespace game {

/// Carried by every pooled object: its pool and its automatic return delay.
class ObjectInfo : public engine::Component {
    ENGINE_COMPONENT(ObjectInfo, engine::Component)
public:
    /// Seconds until the object returns itself to its pool; 0 or less means never.
    float lifetime = 0;
    std::string poolName;

    void OnEnable() override;

private:
    engine::Routine ReturnAfter(float seconds);
};

}  // namespace game
