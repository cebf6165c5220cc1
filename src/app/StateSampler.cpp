#include "app/StateSampler.h"

#include "engine/core/MainLoop.h"

namespace app {

nlohmann::json StateSampler::Sample(engine::MainLoop& loop) {
    nlohmann::json s = nlohmann::json::object();
    s["scene"] = loop.sceneName();
    return s;
}

}  // namespace app
