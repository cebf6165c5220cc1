#pragma once
// Animator controllers live in assets/resources/<path>.json:
// {
//   "parameters": [{"name": "Walk", "type": "bool", "default": false},     // bool | trigger | float | int
//                  {"name": "Slash", "type": "trigger"}],
//   "defaultState": "Idle",                                                // optional: else the first state
//   "states": [
//     {"name": "Idle", "clip": "Anim/Player/Idle", "speed": 1, "loop": true,
//      "speedParameter": "moveSpeed",                                     // optional float multiplier
//      "behaviours": [{"type": "RandomAnimation", "fristName": "Idle", "Tags": ["A", "B"]}]},
//     {"name": "Slash", "clip": { ...an inline clip, see AnimationClip.h... }}
//   ],
//   "transitions": [
//     {"from": "Idle", "to": "Slash", "conditions": ["Slash"]},              // a bool or trigger that is set
//     {"from": "*", "to": "Die", "conditions": [{"param": "Die"}], "duration": 0.1},
//     {"from": "Slash", "to": "Idle", "hasExitTime": true, "exitTime": 1.0},
//     {"from": "Walk", "to": "Idle", "conditions": [{"param": "Walk", "mode": "ifNot"},
//                                                    {"param": "speed", "mode": "less", "value": 0.1}]}
//   ]
// }
// A state's "loop" defaults to its clip's. "from": "*" is any state; such a transition does not re-enter
// the state it leads to unless "canTransitionToSelf" is true. Condition modes: "if" (default), "ifNot",
// "greater", "less", "equals", "notEqual". "exitTime" is in normalized time of the source state's clip
// (for a looping state below 1 it is checked in every loop); "duration" is a cross-fade in seconds (default 0).
// Any-state transitions are checked before the current state's, each list in file order; the first that
// holds is taken and consumes the triggers it tests. No transition starts while a cross-fade runs (the
// old state keeps playing, events included, until the fade ends); triggers wait for it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

enum class AnimatorParameterType : uint8_t { Bool, Trigger, Float, Int };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0;  // bools and triggers: 0 or 1
};

struct AnimatorCondition {
    enum class Mode : uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };
    int parameter = -1;
    Mode mode = Mode::If;
    float value = 0;
};

struct AnimatorTransition {
    int from = -1;  ///< -1: any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
    bool canTransitionToSelf = false;
};

struct AnimatorStateBehaviourDesc {
    const TypeInfo* type = nullptr;
    Json fields;  ///< the entry without "type"
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  ///< may be empty: the state then lasts one second
    float speed = 1.0f;
    bool loop = false;
    int speedParameter = -1;
    std::vector<AnimatorStateBehaviourDesc> behaviours;
    std::vector<int> transitions;  ///< indices into the controller's transitions, in file order
    float duration() const { return clip ? clip->duration : 1.0f; }
};

class AnimatorController {
public:
    std::string path;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions;
    int defaultState = 0;

    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

    /// `fileName` names the source in messages; the error names it with the field path.
    static Result<std::shared_ptr<const AnimatorController>> Parse(const Json& j, const std::string& fileName);
    /// Loads assets/resources/<path>.json through Resources (cached once loaded).
    static Result<std::shared_ptr<const AnimatorController>> Load(std::string_view path);
};

}  // namespace engine
