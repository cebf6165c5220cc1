#pragma once
#include "engine/core/MainLoop.h"

namespace engine {

/// Finalises each frame's input in phase 1. It runs after the other systems of that phase, so a
/// platform system may inject its events from its own PollInput.
class InputSystem final : public EngineSystem {
public:
    explicit InputSystem(MainLoop& loop);
    ~InputSystem() override;
    void PollInput() override;
    int Order() const override { return kOrder; }
    static constexpr int kOrder = 100;
};

}  // namespace engine
