#pragma once
// A clip: {"duration": 0.8, "loop": false,
//          "curves": [{"path": "arm/hand", "property": "localEulerAngles", "keys": [[0, 0,0,0], [0.4, 0,0,-60]]},
//                     {"path": "", "property": "localPosition.y", "keys": [[0, 0], [0.4, 0.2]]}],
//          "events": [{"time": 0.35, "function": "Feeling"}, {"time": 0.7, "function": "Hit", "int": 2}]}
// Curves move the local position, Euler angles or scale of a descendant of the animated object ("a/b",
// "" for the object itself), or one axis of them (".x", ".y", ".z"), linearly between keys; before the first
// and after the last key the value holds. Events call a method by name ("int", "float" or "string" gives
// its argument) on every component of the animated object that registers it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/CallArg.h"
#include "engine/core/JsonFwd.h"

namespace engine {

class SceneObject;
class Transform;

struct AnimationCurve {
    enum class Property : uint8_t { LocalPosition, LocalEulerAngles, LocalScale };
    std::string path;
    Property property = Property::LocalPosition;
    int axis = -1;  ///< -1 animates all three
    std::vector<float> times;
    std::vector<Vec3> values;
    Vec3 Sample(float time) const;
};

struct AnimationEvent {
    float time = 0;
    std::string function;
    CallArg arg;
};

class AnimationClip {
public:
    std::string name;
    float duration = 1.0f;
    bool loop = false;
    std::vector<AnimationCurve> curves;
    std::vector<AnimationEvent> events;  ///< sorted by time

    /// `where` names the file and field for messages ("Clips/Run.json", "a.json: states[0].clip"); the
    /// field paths inside the clip are written on to it ("a.json: states[0].clip.events[1].time").
    static Result<std::shared_ptr<const AnimationClip>> Parse(const Json& j, const std::string& where);
    /// Loads assets/resources/<path>.json (cached once loaded).
    static Result<std::shared_ptr<const AnimationClip>> Load(std::string_view path);

    /// Calls `f(event)` for the events a playhead passes moving from `from` to `to` in one pass:
    /// from <= t < to, or t <= to as well when `includeEnd` (the end of a clip that does not loop).
    /// `f` returns false to stop.
    template <typename F>
    void ForEventsBetween(float from, float to, bool includeEnd, F&& f) const {
        for (const AnimationEvent& e : events) {
            if (e.time < from) continue;
            if (e.time > to || (e.time == to && !includeEnd)) break;
            if (!f(e)) return;
        }
    }
};

/// Moves a playhead from normalized time `n0` to `n1` (>= n0; 1 is one pass of the clip) and calls
/// `f(event)` for every event passed, exactly once per pass: also when one step jumps over an event,
/// and in every pass a looping clip wraps through. A clip that does not loop stops at its end (its events
/// at the very end fire when it gets there). `f` returns false to stop; then this returns false.
template <typename F>
bool PassEvents(const AnimationClip& clip, bool loop, float n0, float n1, F&& f) {
    if (clip.events.empty() || !(n1 > n0)) return true;
    const float d = clip.duration;
    if (!loop) {
        if (n0 >= 1.0f) return true;
        bool go = true;
        clip.ForEventsBetween(n0 * d, std::min(n1, 1.0f) * d, n1 >= 1.0f, [&](const AnimationEvent& e) { return go = f(e); });
        return go;
    }
    float pass = std::floor(n0);
    float from = (n0 - pass) * d;
    // A bounded number of passes: a frame far longer than a short clip must not stall the loop.
    for (int guard = 0; guard < 64; ++guard) {
        bool go = true;
        if (n1 < pass + 1.0f) {
            clip.ForEventsBetween(from, (n1 - pass) * d, false, [&](const AnimationEvent& e) { return go = f(e); });
            return go;
        }
        clip.ForEventsBetween(from, d, true, [&](const AnimationEvent& e) { return go = f(e); });
        if (!go) return false;
        pass += 1.0f;
        from = 0;
    }
    return true;
}

/// A clip's curves resolved against one animated object.
class ClipBinding {
public:
    void Bind(const AnimationClip& clip, Transform& root);
    /// Room for clips of up to `curves` curves, so binding one later allocates nothing.
    void Reserve(size_t curves) { targets_.reserve(curves); }
    /// Bound to nothing, keeping the storage.
    void Clear() {
        clip_ = nullptr;
        targets_.clear();
    }
    bool boundTo(const AnimationClip* clip) const { return clip_ == clip; }
    /// Writes the curves at `time`; with weight < 1 blends from the values the transforms have now.
    /// A single-axis rotation curve changes that one of the Euler angles this binding last wrote, as
    /// long as nothing else turned the transform since; otherwise it starts from the rotation's angles.
    void Apply(float time, float weight = 1.0f) const;

private:
    /// The rotation of one transform, shared by the clip's rotation curves on it, so one frame turns
    /// the angles into a rotation once.
    struct Turn {
        bool needsCurrent = false;  ///< some curve animates a single axis
        int skip = -1;              ///< the axis not read from the rotation: that of a lone single-axis curve
        mutable Vec3 euler{0};   ///< the angles last written
        mutable Quat rotation{1, 0, 0, 0};  ///< QuatFromEuler(euler)
        mutable HalfTurn half[3];           ///< of each angle of `euler`: a one-axis swing redoes one
        mutable Quat written{1, 0, 0, 0};   ///< the transform's rotation right after that write
        mutable bool known = false;
        mutable bool held = false;  ///< this frame found the transform still turned as written
        mutable Vec3 pending{0};
    };
    struct Target {
        Ref<Transform> transform;
        int turn = -1;             ///< rotation curves: the target whose `state` is their transform's turn
        bool firstOfTurn = false;  ///< the rotation curve that reads the angles to start from
        bool lastOfTurn = false;   ///< the rotation curve that writes the turn's angles
        Turn state;                ///< kept here so binding allocates no second list
    };
    const AnimationClip* clip_ = nullptr;
    std::vector<Target> targets_;
};

/// Calls the event's method on every component of `object` that registers it; false when none does.
bool DispatchAnimationEvent(SceneObject& object, const AnimationEvent& e);

}  // namespace engine
