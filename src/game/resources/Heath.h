#pragma once
#include "game/resources/DropItemBase.h"

namespace game {

/// Drop item: a health pack dropped by a dying enemy.
class Heath final : public DropItemBase {
    ENGINE_COMPONENT(Heath, DropItemBase)
protected:
    void ApplySettings() override;
};

}  // namespace game
