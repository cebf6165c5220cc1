#pragma once
#include "game/resources/DropItemBase.h"

namespace game {

/// Drop item: a stone from a mined rock, or one carried on the character's back.
class DropStone final : public DropItemBase {
    ENGINE_COMPONENT(DropStone, DropItemBase)
protected:
    void ApplySettings() override;
};

}  // namespace game
