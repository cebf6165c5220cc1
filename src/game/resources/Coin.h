#pragma once
#include "game/resources/DropItemBase.h"

namespace game {

/// Drop item: a coin dropped by a dying enemy.
class Coin final : public DropItemBase {
    ENGINE_COMPONENT(Coin, DropItemBase)
protected:
    void ApplySettings() override;
};

}  // namespace game
