#pragma once
#include <string>

#include "engine/core/Component.h"

namespace engine {
class Image;
}

namespace game {

/// A two-state image button; the image's sprite in the layout is the "on" picture.
class Switch : public engine::Component {
    ENGINE_COMPONENT(Switch, engine::Component)
public:
    std::string spOn;
    std::string spOff;
    bool IsOn = true;
    engine::Ref<engine::Image> img;

    void OnCreate() override;
    /// Tap sound, then flips the state and its picture.
    void Toggle();
};

}  // namespace game
