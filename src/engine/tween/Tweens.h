#pragma once
// Target-addressed tweens. Every tween has a target object (a Transform, a component or any Object)
// through which it can be killed or completed, and it dies quietly once that target is destroyed.
//
//   Tweens::LocalMove(t, {0, 1, 0}, 0.5f).SetEase(Ease::OutCubic).OnComplete([] { ... });
//   Sequence seq = Tweens::Sequence();
//   seq.Append(Tweens::Move(cam, pos, 0.5f)).Join(Tweens::Rotate(cam, {45, 0, 0}, 0.5f));
#include <cstdint>

#include "engine/core/InlineFunction.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Transform;
class Sequence;

enum class Ease : uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
};

/// Completions and sequence callbacks: lambdas capturing up to 64 bytes are kept without a heap allocation.
using TweenCallback = InlineFunction<void()>;
/// Getters and setters of generic tweens.
template <typename Signature>
using TweenAccessor = InlineFunction<Signature, 48>;

/// Eased progress for t in [0, 1]; every ease maps 0 to 0 and 1 to 1 (the back eases overshoot between).
float EaseValue(Ease ease, float t);

enum class LoopType : uint8_t {
    Restart,  ///< each loop starts again from the start value
    Yoyo,     ///< every second loop runs backwards
};

/// Handle to a tween or sequence. Stays valid and harmless after the tween ended or was killed.
/// Settings are meant to be made right after creation, before the tween first updates.
class Tween {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    /// Seconds to wait before starting; start values are read when the delay is over.
    Tween& SetDelay(float seconds);
    /// The duration given at creation is a speed (units, scale units or degrees per second); the
    /// duration becomes distance / speed, measured when the tween starts.
    Tween& SetSpeedBased(bool speedBased = true);
    /// Runs on unscaled time (ignores Time::timeScale).
    Tween& SetUnscaled(bool unscaled = true);
    /// -1 loops for ever.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    /// Runs once, when the last loop ends or Complete is called; never after Kill without completion.
    Tween& OnComplete(TweenCallback callback);

    /// True while the tween is running or waiting for its delay.
    bool IsActive() const;
    void Kill(bool complete = false);
    /// Jumps to the end values and runs the completion callback.
    void Complete();
    /// Seconds of one loop (after SetSpeedBased only known once the tween started).
    float Duration() const;
    /// Seconds run in the current loop, delay not included.
    float Elapsed() const;

    uint32_t index() const { return index_; }
    uint32_t generation() const { return generation_; }
    explicit operator bool() const { return IsActive(); }

protected:
    Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}

private:
    friend class TweenManager;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

/// A timeline of tweens, intervals and callbacks. Tweens put into a sequence are driven by it; killing
/// or completing one of their targets kills or completes the whole sequence.
class Sequence : public Tween {
public:
    Sequence() = default;

    /// Starts `t` when everything added so far has ended.
    Sequence& Append(Tween t);
    /// Starts `t` together with the previously appended tween, interval or callback.
    Sequence& Join(Tween t);
    /// Starts `t` at `atTime` seconds into the sequence.
    Sequence& Insert(float atTime, Tween t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(TweenCallback callback);
    Sequence& InsertCallback(float atTime, TweenCallback callback);

    Sequence& SetEase(Ease ease) { Tween::SetEase(ease); return *this; }
    Sequence& SetDelay(float seconds) { Tween::SetDelay(seconds); return *this; }
    Sequence& SetUnscaled(bool unscaled = true) { Tween::SetUnscaled(unscaled); return *this; }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { Tween::SetLoops(loops, type); return *this; }
    Sequence& OnComplete(TweenCallback callback) { Tween::OnComplete(std::move(callback)); return *this; }

private:
    friend class TweenManager;
    Sequence(uint32_t index, uint32_t generation) : Tween(index, generation) {}
};

/// Creation and addressing of tweens on the running loop's tween manager.
/// Moves and rotations without "Local" work in world space; scales and shakes work on local values.
/// Euler rotations turn each axis the short way round.
class Tweens {
public:
    static Tween Move(Transform& t, const Vec3& end, float duration);
    static Tween MoveX(Transform& t, float end, float duration);
    static Tween MoveY(Transform& t, float end, float duration);
    static Tween MoveZ(Transform& t, float end, float duration);
    static Tween LocalMove(Transform& t, const Vec3& end, float duration);
    static Tween LocalMoveX(Transform& t, float end, float duration);
    static Tween LocalMoveY(Transform& t, float end, float duration);
    static Tween LocalMoveZ(Transform& t, float end, float duration);
    static Tween Rotate(Transform& t, const Vec3& endEuler, float duration);
    static Tween Rotate(Transform& t, const Quat& end, float duration);
    static Tween LocalRotate(Transform& t, const Vec3& endEuler, float duration);
    static Tween LocalRotate(Transform& t, const Quat& end, float duration);
    /// Turns the forward toward `worldPoint` (no axis locked, world up); the goal is fixed at the start.
    static Tween LookAt(Transform& t, const Vec3& worldPoint, float duration);
    static Tween Scale(Transform& t, const Vec3& end, float duration);
    static Tween Scale(Transform& t, float end, float duration);

    /// Shakes the local position around its start and ends exactly on it. `strength` bounds the offset on
    /// each axis; `vibrato` is shakes per second; `randomness` (0..180 degrees) spreads each new
    /// direction away from the reverse of the previous one; `fadeOut` shrinks the shakes toward the end;
    /// `snapping` rounds positions to whole units.
    static Tween ShakePosition(Transform& t, float duration, float strength = 1.0f, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true, bool snapping = false);
    static Tween ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true, bool snapping = false);
    /// Shakes the local rotation; strength is in degrees per axis.
    static Tween ShakeRotation(Transform& t, float duration, float strength = 90.0f, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato = 10,
                               float randomness = 90.0f, bool fadeOut = true);

    /// Generic tweens: the getter gives the start value when the tween starts, the setter receives
    /// each new value. `owner` is the target used for addressing and lifetime.
    static Tween To(Object& owner, TweenAccessor<float()> getter, TweenAccessor<void(float)> setter, float end,
                    float duration);
    static Tween To(Object& owner, TweenAccessor<Vec3()> getter, TweenAccessor<void(Vec3)> setter,
                    const Vec3& end, float duration);
    static Tween To(Object& owner, TweenAccessor<Color()> getter, TweenAccessor<void(Color)> setter,
                    const Color& end, float duration);
    /// From an explicit start value instead of a getter.
    static Tween FromTo(Object& owner, float start, float end, TweenAccessor<void(float)> setter, float duration);

    static engine::Sequence Sequence();

    /// Kills the tweens of `target` (a transform or component; a scene object also covers its own
    /// components). With `complete` they first jump to their end values and run their completions.
    /// Returns how many were affected.
    static int Kill(Object& target, bool complete = false);
    /// Jumps the tweens of `target` to their end values and runs their completions.
    static int Complete(Object& target);
    static bool IsTweening(Object& target);
    static void KillAll(bool complete = false);
    /// Running tweens and sequences, nested ones not counted.
    static int ActiveCount();
};

}  // namespace engine
