#pragma once
#include "engine/core/Component.h"

namespace game {

class Tower;

/// On the animated part of a tower: the shooting clip's release event reaches the tower through it.
class TowerAnimation : public engine::Component {
    ENGINE_COMPONENT(TowerAnimation, engine::Component)
public:
    engine::Ref<Tower> currenttower;

    void OnCreate() override;
    void Shoot();
};

}  // namespace game
