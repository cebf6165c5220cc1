/*
 * Tests clear the shared log, run something and compare the whole list, which checks both the
 * order and the number of hooks.
 */
#pragma once
// A component that writes every hook it receives into a shared log, for order tests.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine::test {

// A static inside an inline function is one list for all test files that include this header.
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Recorder : public Component {
    ENGINE_COMPONENT(Recorder, Component)
public:
    std::string label = "r";
    int ticks = 0;
    void OnCreate() override { Log("create"); }
    void OnEnable() override { Log("enable"); }
    void OnStart() override { Log("start"); }
    void OnPhysicsStep() override { Log("physics"); }
    void OnFrame() override { Log("frame"); }
    void OnAfterFrame() override { Log("after"); }
    void OnDisable() override { Log("disable"); }
    void OnDestroy() override { Log("destroy"); }
    void Tick() { ++ticks; Log("tick"); }
    // Reads label at the time of the call, so a hook that runs before label is set is logged as
    // "r".
    void Log(const char* what) { HookLog().push_back(label + ":" + what); }
};

}  // namespace engine::test
