#pragma once
// A headless world for tests: one MainLoop, fixed frames, and small helpers to build scenes.
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Resources.h"
#include "engine/io/SceneLoader.h"

namespace engine::test {

class TestWorld {
public:
    explicit TestWorld(int fps = 60, uint64_t seed = 1) : fps_(fps) {
        Random::InitState(seed);
        SceneLoader::Install();
    }
    MainLoop& loop() { return loop_; }
    float frameTime() const { return 1.0f / static_cast<float>(fps_); }

    /// Runs one frame of 1/fps.
    void Frame() { loop_.Frame(frameTime()); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Runs whole frames until at least `seconds` of unscaled time have passed.
    void Simulate(double seconds) {
        const int n = static_cast<int>(std::ceil(seconds * fps_ - 1e-6));
        Frames(n);
    }
    SceneObject* Create(const std::string& name, Transform* parent = nullptr, bool active = true) {
        return loop_.CreateObject(name, parent, active);
    }
    /// Loads an inline scene document; fails the test's expectations through the returned result.
    Result<void> LoadJson(const std::string& json, const std::string& fileName = "test.json") {
        return SceneLoader::LoadSceneJson(loop_, Json::parse(json), fileName);
    }

private:
    MainLoop loop_;
    int fps_;
};

}  // namespace engine::test
