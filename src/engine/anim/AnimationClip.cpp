/*
 * Turns JSON into animation clips, poses transforms from their curves and delivers their events to
 * components. Load reads a resource and hands it to Parse, which checks each field and yields
 * either a finished clip or one error naming the place. Bind then resolves the clip's curve paths
 * against a root transform, and Apply samples each curve at a time and writes the result. Rotation
 * curves on the same transform share one state inside the binding, so their angles are gathered
 * first and written as a single rotation. Dispatching events is separate from posing and needs no
 * binding.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/JsonResource.h"
#include "engine/io/Resources.h"

namespace engine {

// Interpolates linearly between the two keys around the time and holds the end values outside
// them. The binary search needs times in ascending order, with one value per time.
Vec3 AnimationCurve::Sample(float time) const {
    if (times.empty()) return Vec3(0);
    if (time <= times.front()) return values.front();
    if (time >= times.back()) return values.back();
    // Finds the first key later than the time, so the early returns above keep i between 1 and the
    // last index. With keys at 0 and 0.4 and time 0.1, i is 1 and f is 0.25. Where two inner keys
    // share a time, sampling exactly there gives the later one.
    const size_t i = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
    const float t0 = times[i - 1], t1 = times[i];
    const float f = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
    return values[i - 1] * (1.0f - f) + values[i] * f;
}

namespace {

// Splits at the first dot: "localPosition.y" gives LocalPosition with axis 1, and no dot leaves
// axis at -1. Anything else after the dot, even "x.y", is refused.
bool ParseProperty(const std::string& text, AnimationCurve& c) {
    std::string base = text;
    c.axis = -1;
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        base = text.substr(0, dot);
        const std::string axis = text.substr(dot + 1);
        if (axis == "x") c.axis = 0;
        else if (axis == "y") c.axis = 1;
        else if (axis == "z") c.axis = 2;
        else return false;
    }
    if (base == "localPosition") c.property = AnimationCurve::Property::LocalPosition;
    else if (base == "localEulerAngles") c.property = AnimationCurve::Property::LocalEulerAngles;
    else if (base == "localScale") c.property = AnimationCurve::Property::LocalScale;
    else return false;
    return true;
}

// Returns an empty string on success, otherwise the message. The curve must come in with no keys,
// because new ones are appended and checked against those already there.
std::string ParseCurve(const Json& j, const std::string& where, AnimationCurve& c) {
    if (!j.is_object()) return where + ": expected an object";
    if (j.contains("path")) {
        if (!j["path"].is_string()) return where + ".path: expected a string";
        c.path = j["path"].get<std::string>();
    }
    if (!j.contains("property") || !j["property"].is_string() || !ParseProperty(j["property"].get<std::string>(), c))
        return where +
               ".property: expected \"localPosition\", \"localEulerAngles\" or \"localScale\", optionally with .x, .y "
               "or .z";
    if (!j.contains("keys") || !j["keys"].is_array() || j["keys"].empty())
        return where + ".keys: expected a list of keys";
    // Depends on the axis that ParseProperty has just set: a whole vector needs a time and three
    // numbers, a single axis a time and one number.
    const size_t width = c.axis < 0 ? 4 : 2;
    for (size_t k = 0; k < j["keys"].size(); ++k) {
        const Json& key = j["keys"][k];
        const std::string at = where + ".keys[" + std::to_string(k) + "]";
        if (!key.is_array() || key.size() != width)
            return at + (width == 4 ? ": expected [time, x, y, z]" : ": expected [time, value]");
        for (const Json& n : key)
            if (!n.is_number()) return at + ": expected numbers";
        const float t = key[0].get<float>();
        // Equal times pass, which lets a curve jump at that moment; going backwards would break
        // the search in Sample.
        if (!c.times.empty() && t < c.times.back()) return at + ": keys must be in time order";
        c.times.push_back(t);
        if (width == 4)
            c.values.emplace_back(key[1].get<float>(), key[2].get<float>(), key[3].get<float>());
        else
            c.values.emplace_back(key[1].get<float>());
    }
    return {};
}

std::string ParseEvent(const Json& j, const std::string& where, AnimationEvent& e) {
    if (!j.is_object()) return where + ": expected an object";
    if (!j.contains("time") || !j["time"].is_number()) return where + ".time: expected a number";
    if (!j.contains("function") || !j["function"].is_string() || j["function"].get<std::string>().empty())
        return where + ".function: expected a method name";
    e.time = j["time"].get<float>();
    e.function = j["function"].get<std::string>();
    // The first of int, float and string that is present decides the argument; with none of them
    // the argument keeps its default.
    if (j.contains("int")) {
        if (!j["int"].is_number_integer()) return where + ".int: expected an integer";
        e.arg = CallArg(j["int"].get<int>());
    } else if (j.contains("float")) {
        if (!j["float"].is_number()) return where + ".float: expected a number";
        e.arg = CallArg(j["float"].get<float>());
    } else if (j.contains("string")) {
        if (!j["string"].is_string()) return where + ".string: expected a string";
        e.arg = CallArg(j["string"].get<std::string>());
    }
    // Extra fields are errors, so a misspelt optional field such as "strng" is reported instead of
    // silently dropping the argument.
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k != "time" && k != "function" && k != "int" && k != "float" && k != "string")
            return where + ": unknown field \"" + k + "\"";
    }
    return {};
}

}  // namespace

Result<std::shared_ptr<const AnimationClip>> AnimationClip::Parse(const Json& j, const std::string& where) {
    auto clip = std::make_shared<AnimationClip>();
    // The place and the field path are glued into `where` ("Clips/Run.json.duration"), so the message
    // carries them whole.
    std::string error;
    if (!j.is_object()) return LoadError{.message = where + ": expected a clip object"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (k == "duration") {
            if (!v.is_number() || v.get<float>() <= 0) error = where + ".duration: expected a positive number";
            else clip->duration = v.get<float>();
        } else if (k == "loop") {
            if (!v.is_boolean()) error = where + ".loop: expected a bool";
            else clip->loop = v.get<bool>();
        } else if (k == "name") {
            if (!v.is_string()) error = where + ".name: expected a string";
            else clip->name = v.get<std::string>();
        } else if (k == "curves") {
            if (!v.is_array()) {
                error = where + ".curves: expected a list";
            } else {
                // The loop ends at the first bad entry. That entry is still appended, but the clip
                // is dropped when the error is returned below.
                for (size_t i = 0; i < v.size() && error.empty(); ++i) {
                    AnimationCurve c;
                    error = ParseCurve(v[i], where + ".curves[" + std::to_string(i) + "]", c);
                    clip->curves.push_back(std::move(c));
                }
            }
        } else if (k == "events") {
            if (!v.is_array()) {
                error = where + ".events: expected a list";
            } else {
                for (size_t i = 0; i < v.size() && error.empty(); ++i) {
                    AnimationEvent e;
                    error = ParseEvent(v[i], where + ".events[" + std::to_string(i) + "]", e);
                    clip->events.push_back(std::move(e));
                }
            }
        } else {
            error = where + ": unknown field \"" + k + "\"";
        }
        if (!error.empty()) return LoadError{.message = std::move(error)};
    }
    // ForEventsBetween stops at the first event past its range, so it relies on this order. The
    // stable sort keeps events with equal times in file order.
    std::stable_sort(clip->events.begin(), clip->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return std::shared_ptr<const AnimationClip>(std::move(clip));
}

Result<std::shared_ptr<const AnimationClip>> AnimationClip::Load(std::string_view path) {
    // Keyed by path without the extension; std::less<> allows lookup by string_view without
    // building a string. Failures are not stored, so a later call tries again.
    static std::map<std::string, std::shared_ptr<const AnimationClip>, std::less<>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    Result<const JsonResource&> j = Resources::LoadJson(path);
    if (!j) return std::move(j).TakeErrors();
    Result<std::shared_ptr<const AnimationClip>> clip = Parse(j->json, std::string(path) + ".json");
    if (!clip) return clip;
    // The parsed clip is const, so naming it after its path takes a copy. This comes before
    // caching so that later loads get the named clip too.
    if ((*clip)->name.empty()) {
        auto named = std::make_shared<AnimationClip>(**clip);
        named->name = std::string(path);
        *clip = std::move(named);
    }
    cache.emplace(std::string(path), *clip);
    return clip;
}

// Builds one target per curve at the same index, which Apply relies on. The binding keeps a bare
// pointer to the clip, so the caller must keep the clip alive while bound.
void ClipBinding::Bind(const AnimationClip& clip, Transform& root) {
    clip_ = &clip;
    targets_.clear();
    targets_.reserve(clip.curves.size());
    for (const AnimationCurve& c : clip.curves) {
        // A path that finds nothing still gets a target, with an empty reference, so the indices
        // stay aligned; Apply skips it.
        Transform* t = c.path.empty() ? &root : root.Find(c.path);
        Target target;
        target.transform = Ref<Transform>(t);
        if (t && c.property == AnimationCurve::Property::LocalEulerAngles) {
            int turn = -1;
            // Looks for an earlier rotation curve on the same transform. If targets 3, 4 and 5
            // turn one transform, all get turn 3, target 3 is the first and target 5 ends up as
            // the last.
            for (size_t k = 0; k < targets_.size() && turn < 0; ++k)
                if (targets_[k].turn >= 0 && targets_[k].transform.Get() == t) turn = targets_[k].turn;
            if (turn < 0) {
                turn = static_cast<int>(targets_.size());
                target.state.skip = c.axis;
                target.firstOfTurn = true;
            } else {
                // The skipped axis holds only for a lone curve; once a second one joins, all three
                // angles are read.
                targets_[static_cast<size_t>(turn)].state.skip = -1;
                for (Target& earlier : targets_)
                    if (earlier.turn == turn) earlier.lastOfTurn = false;
            }
            target.turn = turn;
            target.lastOfTurn = true;
        }
        targets_.push_back(target);
        // Must follow the push_back, because for the first curve of a turn the index refers to the
        // element just added.
        if (c.axis >= 0 && target.turn >= 0) targets_[static_cast<size_t>(target.turn)].state.needsCurrent = true;
    }
}

namespace {
// Copies of fixed size compile to plain loads (the browser build's library has no std::bit_cast).
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
// Compares bit patterns, not values: 0.0 and -0.0 differ, while identical NaNs match.
bool SameBits(const Vec3& a, const Vec3& b) {
    return Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}
bool SameBits(const Quat& a, const Quat& b) {
    return Bits(a.w) == Bits(b.w) && Bits(a.x) == Bits(b.x) && Bits(a.y) == Bits(b.y) && Bits(a.z) == Bits(b.z);
}
}  // namespace

// Runs the curves in clip order, so a later curve on the same property builds on what an earlier
// one wrote. The method is const, yet it updates the mutable turn state.
void ClipBinding::Apply(float time, float weight) const {
    if (!clip_) return;
    using P = AnimationCurve::Property;
    for (size_t i = 0; i < targets_.size(); ++i) {
        const Target& target = targets_[i];
        Transform* t = target.transform.Get();
        if (!t) continue;
        const AnimationCurve& c = clip_->curves[i];
        const Vec3 s = c.Sample(time);
        if (c.property != P::LocalEulerAngles) {
            const Vec3 current = c.property == P::LocalPosition ? t->localPosition() : t->localScale();
            Vec3 v = current;
            if (c.axis < 0) v = s;
            else v[c.axis] = s.x;
            // With current 2, sampled 4 and weight 0.25 the result is 2.5.
            if (weight < 1.0f) v = current * (1.0f - weight) + v * weight;
            // A pose held still leaves the transform, and what follows it, as it is.
            if (SameBits(v, current)) continue;
            if (c.property == P::LocalPosition) t->SetLocalPosition(v);
            else t->SetLocalScale(v);
            continue;
        }
        const Turn& turn = targets_[static_cast<size_t>(target.turn)].state;
        // Only the first curve picks the starting angles; the rest continue from pending. At full
        // weight, curves that all cover three axes need no start, since the first overwrites
        // pending entirely.
        if (target.firstOfTurn) {
            turn.held = turn.known && SameBits(t->localRotation(), turn.written);
            // The angles written last are exact where reading them back from the rotation rounds, and
            // they do not flip to another triple of angles past 90 degrees of pitch.
            if (turn.held) turn.pending = turn.euler;
            else if (weight < 1.0f) turn.pending = t->localEulerAngles();
            else if (turn.needsCurrent) turn.pending = EulerFromQuatSkipping(t->localRotation(), turn.skip);
        }
        const Vec3 current = turn.pending;
        Vec3 v = current;
        if (c.axis < 0) v = s;
        else v[c.axis] = s.x;
        if (weight < 1.0f)
            for (int k = 0; k < 3; ++k) v[k] = current[k] + DeltaAngle(current[k], v[k]) * weight;
        turn.pending = v;
        // Earlier curves only pass their angles on, so the transform is turned once, after the
        // last has contributed.
        if (!target.lastOfTurn) continue;
        // Unchanged angles on an untouched transform need no write. If something else turned it,
        // the stored rotation is written again without being recomputed.
        if (turn.known && SameBits(v, turn.euler)) {
            if (turn.held) continue;
        } else {
            // Redoes the half turns only for angles that changed, or for all three the first time.
            for (int k = 0; k < 3; ++k)
                if (!turn.known || Bits(v[k]) != Bits(turn.euler[k])) turn.half[k] = HalfTurnOf(v[k]);
            turn.euler = v;
            turn.rotation = QuatFromHalfTurns(turn.half[0], turn.half[1], turn.half[2]);
            turn.known = true;
        }
        t->SetLocalRotation(turn.rotation);
        // Reads the rotation back instead of keeping the one passed in, so the next held test
        // compares against what the transform really reports.
        turn.written = t->localRotation();
    }
}

// A component counts as having received the event even if its method throws; the exception is
// logged and the remaining components still get their call.
bool DispatchAnimationEvent(SceneObject& object, const AnimationEvent& e) {
    bool received = false;
    // By index: a receiver may add components.
    for (size_t i = 0; i < object.components().size(); ++i) {
        Component* c = object.components()[i].get();
        // Destroyed components can still be in the list, so they are passed over.
        if (c->runtime().destroyed) continue;
        const MethodInfo* m = c->Type().FindMethod(e.function);
        if (!m) continue;
        received = true;
        try {
            m->call(*c, e.arg);
        } catch (const std::exception& ex) {
            Log::Error("animation event {} on {} threw: {}", e.function, object.name(), ex.what());
        } catch (...) {
            Log::Error("animation event {} on {} threw", e.function, object.name());
        }
        // The method just called may have destroyed the object, in which case no further component
        // is called.
        if (object.destroyed()) break;
    }
    return received;
}

}  // namespace engine
