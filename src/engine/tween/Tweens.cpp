/*
 * Connects tween handles and the creation calls to the records held by the active TweenManager. A
 * creation call goes through Make, which takes a record from the manager, stores the goal in it
 * and returns an index and generation pair; the shake and value helpers then look that record up
 * again to add their own fields. Tween setters write straight into the record, while kills and the
 * placing of tweens and callbacks in a sequence are passed on to the manager. Nothing is advanced
 * here, so a setting has no effect until the manager reads it. Without an active manager, calls do
 * nothing or return an empty or zero result.
 */
#include "engine/tween/Tweens.h"

#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

// Looks the record up afresh on each call, by index and generation together, because a released
// slot can be used again by another tween. The pointer is meant for immediate use and is not kept
// in the handle.
TweenManager::Record* RecordOf(const Tween& t) {
    TweenManager* m = TweenManager::Active();
    return m ? m->Find(t.index(), t.generation()) : nullptr;
}

using Kind = TweenManager::Kind;

}  // namespace

// ---- Tween -----------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    if (auto* r = RecordOf(*this)) r->ease = ease;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    // Written as a "greater than zero" test, so a negative delay and also NaN become 0.
    if (auto* r = RecordOf(*this)) r->delay = seconds > 0 ? seconds : 0.0f;
    return *this;
}
Tween& Tween::SetSpeedBased(bool speedBased) {
    // Only sets the flag; the duration given at creation stays in the record as a speed until the
    // tween starts.
    if (auto* r = RecordOf(*this)) r->speedBased = speedBased;
    return *this;
}
Tween& Tween::SetUnscaled(bool unscaled) {
    if (auto* r = RecordOf(*this)) r->unscaled = unscaled;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    if (auto* r = RecordOf(*this)) {
        // The stored count is either -1 (endless) or at least 1: -5 becomes -1, 0 becomes 1 and 3
        // stays 3.
        r->loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
        r->loopType = type;
    }
    return *this;
}
Tween& Tween::OnComplete(TweenCallback callback) {
    // Replaces any callback set earlier, so a tween holds one completion at a time. On a handle
    // with no record the callback is dropped without being run.
    if (auto* r = RecordOf(*this)) r->onComplete = std::move(callback);
    return *this;
}
bool Tween::IsActive() const { return RecordOf(*this) != nullptr; }
void Tween::Kill(bool complete) {
    // KillRecord takes a bare index and no generation, so the lookup must come first; otherwise an
    // old handle could kill whichever tween now uses that slot.
    if (RecordOf(*this)) TweenManager::Active()->KillRecord(index_, complete);
}
void Tween::Complete() { Kill(true); }
float Tween::Duration() const {
    auto* r = RecordOf(*this);
    return r ? TweenManager::Active()->DurationOf(*r) : 0.0f;
}
float Tween::Elapsed() const {
    auto* r = RecordOf(*this);
    return r ? r->elapsed : 0.0f;
}

// ---- Sequence --------------------------------------------------------------------------------

Sequence& Sequence::Append(Tween t) {
    // The two flags choose the placement: both false appends, join alone starts with the previous
    // entry, and insert alone uses the given time.
    if (TweenManager* m = TweenManager::Active()) m->Append(index(), generation(), t, false, 0, false);
    return *this;
}
Sequence& Sequence::Join(Tween t) {
    if (TweenManager* m = TweenManager::Active()) m->Append(index(), generation(), t, true, 0, false);
    return *this;
}
Sequence& Sequence::Insert(float atTime, Tween t) {
    if (TweenManager* m = TweenManager::Active()) m->Append(index(), generation(), t, false, atTime, true);
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* r = RecordOf(*this)) {
        // The start has to be saved before the duration grows, so that a following Join begins
        // with the interval and not after it. With a duration of 2 and an interval of 0.5, the
        // last start becomes 2 and the duration 2.5. A negative interval adds no time but still
        // moves the last start to the end.
        r->seqLastStart = r->seqDuration;
        r->seqDuration += seconds > 0 ? seconds : 0.0f;
    }
    return *this;
}
Sequence& Sequence::AppendCallback(TweenCallback callback) {
    if (TweenManager* m = TweenManager::Active()) m->AddCallback(index(), generation(), std::move(callback), 0, false);
    return *this;
}
Sequence& Sequence::InsertCallback(float atTime, TweenCallback callback) {
    if (TweenManager* m = TweenManager::Active()) m->AddCallback(index(), generation(), std::move(callback), atTime, true);
    return *this;
}

// ---- creation --------------------------------------------------------------------------------

namespace {

/// A new tween of `kind` on `target` ending at `end`; an empty handle when no loop runs.
Tween Make(Kind kind, Object& target, const Vec4& end, float duration, uint8_t axis = 0) {
    TweenManager* m = TweenManager::Active();
    if (!m) return {};
    const uint32_t index = m->Create(kind, &target, duration);
    // The index comes straight from Create, so the unchecked access is enough here.
    TweenManager::Record& r = m->RecordAt(index);
    r.end = end;
    r.axis = axis;
    return m->HandleOf(index);
}

Vec4 V4(const Vec3& v) { return {v.x, v.y, v.z, 0}; }
// Component order is x, y, z, w, with the scalar part last.
Vec4 V4(const Quat& q) { return {q.x, q.y, q.z, q.w}; }

Tween MakeShake(Kind kind, Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                bool fadeOut, bool snapping) {
    // The goal is left at zero; a shake is described by the strength, vibrato and randomness set
    // below.
    Tween h = Make(kind, t, Vec4(0), duration > 0 ? duration : 0.0f);
    if (TweenManager* m = TweenManager::Active()) {
        // Goes through Find because Make may have returned an empty handle.
        if (auto* r = m->Find(h.index(), h.generation())) {
            // Strength is kept as a size per axis, so (-2, 1, 0) becomes (2, 1, 0); a randomness
            // of 200 is cut to 180.
            r->strength = glm::abs(strength);
            r->vibrato = vibrato;
            r->randomness = glm::clamp(randomness, 0.0f, 180.0f);
            r->fadeOut = fadeOut;
            r->snapping = snapping;
        }
    }
    return h;
}

// The accessors are moved into the record after creation, and the record then owns them together
// with whatever they captured.
Tween MakeValue(Object& owner, TweenManager::Getter get, TweenManager::Setter set, const Vec4& end,
                float duration) {
    Tween h = Make(Kind::Value, owner, end, duration);
    if (TweenManager* m = TweenManager::Active()) {
        if (auto* r = m->Find(h.index(), h.generation())) {
            r->get = std::move(get);
            r->set = std::move(set);
        }
    }
    return h;
}

}  // namespace

Tween Tweens::Move(Transform& t, const Vec3& end, float d) { return Make(Kind::Move, t, V4(end), d); }
Tween Tweens::MoveX(Transform& t, float end, float d) { return Make(Kind::MoveAxis, t, Vec4(end, 0, 0, 0), d, 0); }
// For single-axis moves the goal sits in x whichever axis is meant, and the last argument picks
// the axis: MoveY to 3 stores (3, 0, 0, 0) with axis 1.
Tween Tweens::MoveY(Transform& t, float end, float d) { return Make(Kind::MoveAxis, t, Vec4(end, 0, 0, 0), d, 1); }
Tween Tweens::MoveZ(Transform& t, float end, float d) { return Make(Kind::MoveAxis, t, Vec4(end, 0, 0, 0), d, 2); }
Tween Tweens::LocalMove(Transform& t, const Vec3& end, float d) { return Make(Kind::LocalMove, t, V4(end), d); }
Tween Tweens::LocalMoveX(Transform& t, float end, float d) {
    return Make(Kind::LocalMoveAxis, t, Vec4(end, 0, 0, 0), d, 0);
}
Tween Tweens::LocalMoveY(Transform& t, float end, float d) {
    return Make(Kind::LocalMoveAxis, t, Vec4(end, 0, 0, 0), d, 1);
}
Tween Tweens::LocalMoveZ(Transform& t, float end, float d) {
    return Make(Kind::LocalMoveAxis, t, Vec4(end, 0, 0, 0), d, 2);
}
Tween Tweens::Rotate(Transform& t, const Vec3& endEuler, float d) { return Make(Kind::RotateEuler, t, V4(endEuler), d); }
Tween Tweens::Rotate(Transform& t, const Quat& end, float d) { return Make(Kind::RotateQuat, t, V4(end), d); }
Tween Tweens::LocalRotate(Transform& t, const Vec3& endEuler, float d) {
    return Make(Kind::LocalRotateEuler, t, V4(endEuler), d);
}
Tween Tweens::LocalRotate(Transform& t, const Quat& end, float d) { return Make(Kind::LocalRotateQuat, t, V4(end), d); }
Tween Tweens::LookAt(Transform& t, const Vec3& worldPoint, float d) { return Make(Kind::LookAt, t, V4(worldPoint), d); }
Tween Tweens::Scale(Transform& t, const Vec3& end, float d) { return Make(Kind::Scale, t, V4(end), d); }
// Spreads the one factor over the three axes, so 2 becomes (2, 2, 2).
Tween Tweens::Scale(Transform& t, float end, float d) { return Make(Kind::Scale, t, V4(Vec3(end)), d); }

Tween Tweens::ShakePosition(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut,
                            bool snapping) {
    return MakeShake(Kind::ShakePosition, t, duration, Vec3(strength), vibrato, randomness, fadeOut, snapping);
}
Tween Tweens::ShakePosition(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                            bool fadeOut, bool snapping) {
    return MakeShake(Kind::ShakePosition, t, duration, strength, vibrato, randomness, fadeOut, snapping);
}
Tween Tweens::ShakeRotation(Transform& t, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // Rotation shakes have no snapping option, so it is passed as false.
    return MakeShake(Kind::ShakeRotation, t, duration, Vec3(strength), vibrato, randomness, fadeOut, false);
}
Tween Tweens::ShakeRotation(Transform& t, float duration, const Vec3& strength, int vibrato, float randomness,
                            bool fadeOut) {
    return MakeShake(Kind::ShakeRotation, t, duration, strength, vibrato, randomness, fadeOut, false);
}

Tween Tweens::To(Object& owner, TweenAccessor<float()> getter, TweenAccessor<void(float)> setter, float end,
                 float duration) {
    // Wraps the typed accessors to and from Vec4, the single form the manager handles. An empty
    // getter gives 0 as the start value and an empty setter is skipped.
    return MakeValue(
        owner, [g = std::move(getter)] { return Vec4(g ? g() : 0.0f, 0, 0, 0); },
        [s = std::move(setter)](const Vec4& v) {
            if (s) s(v.x);
        },
        Vec4(end, 0, 0, 0), duration);
}
Tween Tweens::To(Object& owner, TweenAccessor<Vec3()> getter, TweenAccessor<void(Vec3)> setter, const Vec3& end,
                 float duration) {
    return MakeValue(
        owner, [g = std::move(getter)] { return g ? V4(g()) : Vec4(0); },
        [s = std::move(setter)](const Vec4& v) {
            if (s) s(Vec3(v.x, v.y, v.z));
        },
        V4(end), duration);
}
Tween Tweens::To(Object& owner, TweenAccessor<Color()> getter, TweenAccessor<void(Color)> setter, const Color& end,
                 float duration) {
    return MakeValue(
        owner,
        [g = std::move(getter)] {
            // An empty getter starts from a default Color. Channels travel as r, g, b, a in x, y,
            // z, w, and the setter below unpacks them in the same order.
            const Color c = g ? g() : Color();
            return Vec4(c.r, c.g, c.b, c.a);
        },
        [s = std::move(setter)](const Vec4& v) {
            if (s) s(Color(v.x, v.y, v.z, v.w));
        },
        Vec4(end.r, end.g, end.b, end.a), duration);
}
Tween Tweens::FromTo(Object& owner, float start, float end, TweenAccessor<void(float)> setter, float duration) {
    // The start value is copied into a getter that returns it, so this runs as an ordinary value
    // tween.
    return To(owner, [start] { return start; }, std::move(setter), end, duration);
}

engine::Sequence Tweens::Sequence() {
    TweenManager* m = TweenManager::Active();
    if (!m) return {};
    // A sequence is created with no target and a duration of 0; its length grows as entries are
    // added.
    return m->SequenceHandleOf(m->Create(Kind::Sequence, nullptr, 0));
}

int Tweens::Kill(Object& target, bool complete) {
    TweenManager* m = TweenManager::Active();
    return m ? m->KillTarget(target, complete) : 0;
}
int Tweens::Complete(Object& target) { return Kill(target, true); }
bool Tweens::IsTweening(Object& target) {
    TweenManager* m = TweenManager::Active();
    return m && m->IsTweening(target);
}
void Tweens::KillAll(bool complete) {
    if (TweenManager* m = TweenManager::Active()) m->KillAll(complete);
}
int Tweens::ActiveCount() {
    TweenManager* m = TweenManager::Active();
    return m ? m->ActiveCount() : 0;
}

}  // namespace engine
