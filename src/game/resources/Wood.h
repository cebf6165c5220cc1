#pragma once
#include "game/resources/DropItemBase.h"

namespace game {

/// A piece of wood: on the ground from a felled tree, or carried on the character's back.
class Wood final : public DropItemBase {
    ENGINE_COMPONENT(Wood, DropItemBase)
public:
    /// Kind of tree the piece came from; chooses the pool it returns to.
    TreeType woodType = TreeType::TreeHeight;

    const std::string& HomePool() const override;

protected:
    void ApplySettings() override;
};

}  // namespace game
