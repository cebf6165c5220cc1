/*
 * Turns controller JSON into an AnimatorController in which transitions, conditions and speed
 * parameters are indices instead of names. Load answers from a cache or reads the resource and
 * hands it to Parse, which runs one Parser over the parameters, then the states, then the
 * transitions. That order is required, since each section looks up names that the earlier ones
 * stored. The first error stops the work and is returned in the Result, so callers never receive a
 * half-built controller.
 */
#include "engine/anim/AnimatorController.h"

#include <map>

#include "engine/anim/StateBehaviour.h"
#include "engine/io/JsonResource.h"
#include "engine/io/Resources.h"

namespace engine {

// Linear search for an exact, case-sensitive match. The index stays meaningful only while the
// order of the vector is unchanged, and -1 means the name is unknown.
int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

// Fills one controller in place, section by section. It holds references to the file name and the
// controller, so both must outlive it. Each section method returns false once it has recorded an
// error, and entries stored before that stay in the controller, which Parse then discards.
struct Parser {
    const std::string& file;
    LoadErrors error;  // the first problem only
    AnimatorController& c;

    // Always returns false, so a check can record its error and leave in one statement. Later
    // calls do not overwrite the first error.
    bool Fail(const std::string& where, const std::string& what) {
        if (error.empty()) error.push_back({.file = file, .field = where, .message = what});
        return false;
    }

    bool Parameters(const Json& j) {
        if (!j.is_array()) return Fail("parameters", "expected a list");
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = "parameters[" + std::to_string(i) + "]";
            const Json& p = j[i];
            if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) return Fail(at, "expected {\"name\", \"type\"}");
            AnimatorParameter param;
            param.name = p["name"].get<std::string>();
            std::string type = "bool";
            if (p.contains("type")) {
                if (!p["type"].is_string()) return Fail(at + ".type", "expected bool, trigger, float or int");
                type = p["type"].get<std::string>();
            }
            if (type == "bool") param.type = AnimatorParameterType::Bool;
            else if (type == "trigger") param.type = AnimatorParameterType::Trigger;
            else if (type == "float") param.type = AnimatorParameterType::Float;
            else if (type == "int") param.type = AnimatorParameterType::Int;
            else return Fail(at + ".type", "expected bool, trigger, float or int");
            // One float holds the default of every parameter type, so true is stored as 1 and
            // false as 0.
            if (p.contains("default")) {
                const Json& d = p["default"];
                if (d.is_boolean()) param.defaultValue = d.get<bool>() ? 1.0f : 0.0f;
                else if (d.is_number()) param.defaultValue = d.get<float>();
                else return Fail(at + ".default", "expected a bool or a number");
            }
            // Lookups return the first match, so a second parameter with the same name could never
            // be reached.
            if (c.FindParameter(param.name) >= 0) return Fail(at + ".name", "duplicate parameter \"" + param.name + "\"");
            c.parameters.push_back(std::move(param));
        }
        return true;
    }

    bool States(const Json& j) {
        // Refusing an empty list guarantees that index 0, the default state when the file names
        // none, exists.
        if (!j.is_array() || j.empty()) return Fail("states", "expected a list of states");
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = "states[" + std::to_string(i) + "]";
            const Json& s = j[i];
            if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) return Fail(at, "expected {\"name\": ...}");
            AnimatorState st;
            st.name = s["name"].get<std::string>();
            // A state with this name could not be used as a source, because "from": "*" is
            // resolved without a lookup.
            if (st.name == "*") return Fail(at + ".name", "\"*\" stands for any state");
            if (c.FindState(st.name) >= 0) return Fail(at + ".name", "duplicate state \"" + st.name + "\"");
            for (auto it = s.begin(); it != s.end(); ++it) {
                const std::string& k = it.key();
                const Json& v = it.value();
                if (k == "name") continue;
                if (k == "clip") {
                    if (v.is_string()) {
                        Result<std::shared_ptr<const AnimationClip>> clip = AnimationClip::Load(v.get<std::string>());
                        if (!clip) return Fail(at + ".clip", clip.error().Text());
                        st.clip = std::move(*clip);
                    } else {
                        // An inline clip gets its position in this file as the second argument.
                        // Its errors are taken over unchanged, whereas those of a clip loaded by
                        // path are flattened into one message on the clip field.
                        Result<std::shared_ptr<const AnimationClip>> clip = AnimationClip::Parse(v, file + ": " + at + ".clip");
                        if (!clip) {
                            if (error.empty()) error = std::move(clip).TakeErrors();
                            return false;
                        }
                        st.clip = std::move(*clip);
                    }
                } else if (k == "speed") {
                    if (!v.is_number()) return Fail(at + ".speed", "expected a number");
                    st.speed = v.get<float>();
                } else if (k == "loop") {
                    // Only the type is checked here; the value is read after all keys have been
                    // seen.
                    if (!v.is_boolean()) return Fail(at + ".loop", "expected a bool");
                } else if (k == "speedParameter") {
                    if (!v.is_string()) return Fail(at + ".speedParameter", "expected a parameter name");
                    // The parameters are already stored, so the name resolves at once. The -1 test
                    // must come first, because the type test uses the result as an index.
                    st.speedParameter = c.FindParameter(v.get<std::string>());
                    if (st.speedParameter < 0 ||
                        c.parameters[static_cast<size_t>(st.speedParameter)].type != AnimatorParameterType::Float)
                        return Fail(at + ".speedParameter", "no float parameter \"" + v.get<std::string>() + "\"");
                } else if (k == "behaviours") {
                    if (!v.is_array()) return Fail(at + ".behaviours", "expected a list");
                    for (size_t b = 0; b < v.size(); ++b) {
                        const std::string bat = at + ".behaviours[" + std::to_string(b) + "]";
                        const Json& e = v[b];
                        if (!e.is_object() || !e.contains("type") || !e["type"].is_string())
                            return Fail(bat, "expected {\"type\": ...}");
                        const std::string type = e["type"].get<std::string>();
                        const TypeInfo* info = TypeRegistry::Get().Find(type);
                        if (!info) return Fail(bat + ".type", "unknown component type \"" + type + "\"");
                        if (!info->IsA(StateBehaviour::StaticType()) || !info->create)
                            return Fail(bat + ".type", "\"" + type + "\" is not a state behaviour");
                        AnimatorStateBehaviourDesc desc;
                        desc.type = info;
                        desc.fields = e;
                        // The fields are a copy, so removing "type" leaves the source JSON intact.
                        // What remains must name fields of the behaviour type; their values are
                        // not checked here.
                        desc.fields.erase("type");
                        for (auto f = desc.fields.begin(); f != desc.fields.end(); ++f)
                            if (!info->FindField(f.key()))
                                return Fail(bat + "." + f.key(), "unknown field of " + type);
                        st.behaviours.push_back(std::move(desc));
                    }
                } else {
                    return Fail(at, "unknown field \"" + k + "\"");
                }
            }
            // Settled after the key loop so that the result does not depend on whether "clip" or
            // "loop" comes first. An explicit value wins: "loop": false with a looping clip gives
            // false. Without the key the clip decides, and a state with neither does not loop.
            st.loop = s.contains("loop") ? s["loop"].get<bool>() : (st.clip && st.clip->loop);
            c.states.push_back(std::move(st));
        }
        return true;
    }

    // Accepts a bare name as shorthand for an object with mode "if", so "Slash" and {"param":
    // "Slash"} give the same condition. The comparison value stays 0 unless the object supplies
    // one.
    bool Condition(const Json& j, const std::string& at, AnimatorCondition& cond) {
        std::string name;
        std::string mode = "if";
        if (j.is_string()) {
            name = j.get<std::string>();
        } else if (j.is_object() && j.contains("param") && j["param"].is_string()) {
            name = j["param"].get<std::string>();
            if (j.contains("mode")) {
                if (!j["mode"].is_string()) return Fail(at + ".mode", "expected a string");
                mode = j["mode"].get<std::string>();
            }
            if (j.contains("value")) {
                if (!j["value"].is_number()) return Fail(at + ".value", "expected a number");
                cond.value = j["value"].get<float>();
            }
        } else {
            return Fail(at, "expected a parameter name or {\"param\", \"mode\", \"value\"}");
        }
        cond.parameter = c.FindParameter(name);
        if (cond.parameter < 0) return Fail(at, "no parameter \"" + name + "\"");
        using M = AnimatorCondition::Mode;
        if (mode == "if") cond.mode = M::If;
        else if (mode == "ifNot") cond.mode = M::IfNot;
        else if (mode == "greater") cond.mode = M::Greater;
        else if (mode == "less") cond.mode = M::Less;
        else if (mode == "equals") cond.mode = M::Equals;
        else if (mode == "notEqual") cond.mode = M::NotEqual;
        else return Fail(at + ".mode", "expected if, ifNot, greater, less, equals or notEqual");
        const auto type = c.parameters[static_cast<size_t>(cond.parameter)].type;
        const bool flag = type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
        // Bools and triggers take only if and ifNot, numbers only the comparisons. A float named
        // by a bare string is therefore refused: its mode is "if", so false != true holds.
        if (flag != (cond.mode == M::If || cond.mode == M::IfNot))
            return Fail(at + ".mode", "\"" + mode + "\" does not fit the parameter \"" + name + "\"");
        return true;
    }

    bool Transitions(const Json& j) {
        if (!j.is_array()) return Fail("transitions", "expected a list");
        for (size_t i = 0; i < j.size(); ++i) {
            const std::string at = "transitions[" + std::to_string(i) + "]";
            const Json& t = j[i];
            if (!t.is_object()) return Fail(at, "expected an object");
            AnimatorTransition tr;
            for (auto it = t.begin(); it != t.end(); ++it) {
                const std::string& k = it.key();
                const Json& v = it.value();
                if (k == "from" || k == "to") {
                    if (!v.is_string()) return Fail(at + "." + k, "expected a state name");
                    const std::string name = v.get<std::string>();
                    // -1 is a valid result only for "from": "*". For an unknown source, or "*" as
                    // the target, FindState also gives -1, and the next line rejects it.
                    const int s = (k == "from" && name == "*") ? -1 : c.FindState(name);
                    if (s < 0 && !(k == "from" && name == "*")) return Fail(at + "." + k, "no state \"" + name + "\"");
                    (k == "from" ? tr.from : tr.to) = s;
                } else if (k == "conditions") {
                    if (!v.is_array()) return Fail(at + ".conditions", "expected a list");
                    for (size_t n = 0; n < v.size(); ++n) {
                        AnimatorCondition cond;
                        if (!Condition(v[n], at + ".conditions[" + std::to_string(n) + "]", cond)) return false;
                        tr.conditions.push_back(cond);
                    }
                } else if (k == "hasExitTime" || k == "canTransitionToSelf") {
                    if (!v.is_boolean()) return Fail(at + "." + k, "expected a bool");
                    (k == "hasExitTime" ? tr.hasExitTime : tr.canTransitionToSelf) = v.get<bool>();
                } else if (k == "exitTime" || k == "duration") {
                    if (!v.is_number() || v.get<float>() < 0) return Fail(at + "." + k, "expected a number >= 0");
                    (k == "exitTime" ? tr.exitTime : tr.duration) = v.get<float>();
                } else {
                    return Fail(at, "unknown field \"" + k + "\"");
                }
            }
            // Without this check a forgotten "from" would keep its initial -1 and silently become
            // a transition from any state.
            if (!t.contains("from")) return Fail(at + ".from", "missing");
            if (!t.contains("to")) return Fail(at + ".to", "missing");
            // An "exitTime" alone is not enough, since only hasExitTime counts here.
            if (!tr.hasExitTime && tr.conditions.empty())
                return Fail(at, "a transition needs conditions or an exit time");
            // Taken before the push, so it is the position this transition will get: with two
            // already stored, it is 2. Each index goes into exactly one list, that of any state or
            // that of its source, and file order is kept in both.
            const int index = static_cast<int>(c.transitions.size());
            if (tr.from < 0)
                c.anyStateTransitions.push_back(index);
            else
                c.states[static_cast<size_t>(tr.from)].transitions.push_back(index);
            c.transitions.push_back(std::move(tr));
        }
        return true;
    }
};

}  // namespace

Result<std::shared_ptr<const AnimatorController>> AnimatorController::Parse(const Json& j, const std::string& fileName) {
    auto c = std::make_shared<AnimatorController>();
    Parser p{fileName, {}, *c};
    if (!j.is_object()) {
        p.Fail("(top)", "expected an object");
    } else {
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "parameters" && it.key() != "states" && it.key() != "transitions" &&
                it.key() != "defaultState")
                p.Fail("(top)", "unknown field \"" + it.key() + "\"");
        if (p.error.empty() && j.contains("parameters")) p.Parameters(j["parameters"]);
        // A missing "states" is passed on as a null value, which States rejects as not being a
        // list, so the key is mandatory.
        if (p.error.empty()) p.States(j.contains("states") ? j["states"] : Json());
        if (p.error.empty() && j.contains("transitions")) p.Transitions(j["transitions"]);
        if (p.error.empty() && j.contains("defaultState")) {
            const Json& d = j["defaultState"];
            // A value that is not a string ends up as -1, like an unknown name, and gives the same
            // error. With states Idle and Walk, "Walk" gives 1.
            c->defaultState = d.is_string() ? c->FindState(d.get<std::string>()) : -1;
            if (c->defaultState < 0) p.Fail("defaultState", "no such state");
        }
    }
    if (!p.error.empty()) return std::move(p.error);
    return std::shared_ptr<const AnimatorController>(std::move(c));
}

Result<std::shared_ptr<const AnimatorController>> AnimatorController::Load(std::string_view path) {
    // Entries stay for the life of the program, so later calls for a path share one controller and
    // do not read the file again. std::less<> lets find take the string_view without building a
    // string.
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Result<const JsonResource&> j = Resources::LoadJson(path);
    if (!j) return std::move(j).TakeErrors();
    Result<std::shared_ptr<const AnimatorController>> c = Parse(j->json, std::string(path) + ".json");
    // Failures are returned before the cache is touched, so the next call for this path tries
    // again.
    if (!c) return c;
    // Parse created the object as non-const, so casting const away to write to it is legal. It
    // happens before the controller is cached or returned, while nobody else holds it.
    std::const_pointer_cast<AnimatorController>(*c)->path = std::string(path);
    cache.emplace(std::string(path), *c);
    return c;
}

}  // namespace engine
