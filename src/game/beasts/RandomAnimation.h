#pragma once
#include <string>
#include <vector>

#include "engine/anim/StateBehaviour.h"

namespace game {

/// On each entry of its animator state, sets one of the triggers `fristName` + a tag, picked at random.
class RandomAnimation final : public engine::StateBehaviour {
    ENGINE_COMPONENT(RandomAnimation, engine::StateBehaviour)
public:
    std::string fristName;
    std::vector<std::string> Tags;

    void OnStateEnter(engine::Animator& animator) override;
};

}  // namespace game
