#pragma once
#include <nlohmann/json.hpp>

namespace engine {
class MainLoop;
}

namespace app {

/// Reads the game's state from its objects after a frame, for the --state stream.
class StateSampler {
public:
    nlohmann::json Sample(engine::MainLoop& loop);
};

}  // namespace app
