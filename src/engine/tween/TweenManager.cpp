/*
 * Runs tweens, shakes and sequences as pooled records addressed by index plus generation. Create
 * takes a record from a free list and puts it on active_; Update then moves the top-level ones
 * through Advance, which waits out the delay, lets Startup read the start value and writes the
 * target through Apply. A sequence drives its children from its own clock, so nested records drop
 * out of active_ and are released with it. Ending a tween only marks its record Dead. Compact
 * recycles it later, when busy_ is 0, because callbacks may create or kill tweens in the middle of
 * a pass.
 */
#include "engine/tween/TweenManager.h"

#include <cmath>
#include <exception>

#include "engine/core/InsertionSort.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {

// Shared by every manager so a handle kept from an old loop never matches a record of a new one.
uint32_t g_generation = 1;

Vec3 Xyz(const Vec4& v) { return {v.x, v.y, v.z}; }
Vec4 FromQuat(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
// The constructor takes w first while FromQuat stores it last, so the order changes here.
Quat ToQuat(const Vec4& v) { return Quat(v.w, v.x, v.y, v.z); }

// Exact at both ends, unlike a + (b - a) * t.
Vec4 Mix(const Vec4& a, const Vec4& b, float t) { return a * (1.0f - t) + b * t; }

// An exception from a callback is logged and goes no further, so the pass over the remaining
// tweens carries on.
void SafeCall(const TweenCallback& fn) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error("tween callback threw: {}", e.what());
    } catch (...) {
        Log::Error("tween callback threw");
    }
}

// The cast is unchecked, so use this only for kinds whose target is a Transform. It yields null
// once the handle no longer resolves.
Transform* AsTransform(const TweenManager::Record& r) {
    return static_cast<Transform*>(Object::Resolve(r.targetSlot, r.targetGeneration));
}

bool IsTransformKind(TweenManager::Kind k) {
    return k != TweenManager::Kind::Value && k != TweenManager::Kind::Sequence;
}

// Turns `d` away by up to `maxDegrees` about a random axis at right angles to it.
Vec3 Perturb(const Vec3& d, float maxDegrees) {
    if (maxDegrees <= 0) return d;
    Vec3 axis = glm::cross(d, Random::OnUnitSphere());
    // When the random vector is nearly parallel to d, the cross product is close to zero and
    // cannot be normalized. Up replaces it, or right when d itself is close to vertical.
    if (glm::dot(axis, axis) < 1e-8f) axis = glm::cross(d, std::fabs(d.y) < 0.9f ? kUp : kRight);
    axis = glm::normalize(axis);
    const float angle = glm::radians(Random::Range(0.0f, maxDegrees));
    return glm::normalize(glm::angleAxis(angle, axis) * d);
}

}  // namespace

TweenManager::TweenManager(MainLoop&) {}
TweenManager::~TweenManager() = default;

// Null while no main loop exists, so callers must check the result.
TweenManager* TweenManager::Active() {
    if (!MainLoop::HasCurrent()) return nullptr;
    return &MainLoop::Current().GetSystem<TweenManager>();
}

// ---- records ---------------------------------------------------------------------------------

uint32_t TweenManager::Create(Kind kind, Object* target, float duration) {
    // A record goes back to its own kind of use, where its lists already have room: a sequence to a
    // record that held one, a shake to one that held a shake.
    std::vector<uint32_t>* from = &free_[static_cast<int>(FamilyOf(kind))];
    // With its own family empty, the search takes the first other list that has a record. A new
    // chunk is made only when all the lists are empty, and its records join the plain family.
    for (int f = 0; from->empty() && f < kFamilies; ++f) from = &free_[f];
    if (from->empty()) {
        from = &free_[static_cast<int>(Family::Plain)];
        // Each chunk is its own array, so growing chunks_ never moves existing records and
        // references to them stay valid.
        chunks_.push_back(std::make_unique<Record[]>(kChunkSize));
        // Hand out low indices first.
        for (uint32_t i = kChunkSize; i-- > 0;) from->push_back(capacity_ + i);
        capacity_ += kChunkSize;
    }
    const uint32_t index = from->back();
    from->pop_back();
    Record& r = At(index);
    // Generation 0 marks a free record and is refused by Find, so the counter skips it when it
    // wraps.
    r.generation = g_generation++;
    if (g_generation == 0) g_generation = 1;
    r.state = Record::State::Active;
    r.kind = kind;
    // For a sequence the ease warps the whole timeline, and for a shake the spacing of its swings,
    // so both start out linear.
    r.ease = (kind == Kind::Sequence || kind == Kind::ShakePosition || kind == Kind::ShakeRotation) ? Ease::Linear
                                                                                                     : Ease::OutQuad;
    r.loopType = LoopType::Restart;
    r.axis = 0;
    r.speedBased = r.unscaled = r.started = r.nested = r.fadeOut = r.snapping = r.inCallback = false;
    r.targetSlot = r.targetGeneration = r.ownerSlot = r.ownerGeneration = 0;
    r.parent = kNone;
    r.delay = r.delayElapsed = r.elapsed = 0;
    r.duration = duration;
    r.loops = 1;
    r.loopsDone = 0;
    r.start = r.end = r.endAdjusted = Vec4(0);
    r.strength = Vec3(0);
    r.vibrato = 10;
    r.randomness = 90;
    // Clearing keeps the capacity, which is what makes reuse within a family worthwhile.
    r.shake.clear();
    r.items.clear();
    r.seqDuration = r.seqLastStart = 0;
    r.seqSorted = false;
    if (target) {
        // The target is kept as a handle, so its destruction is noticed instead of leaving a
        // dangling pointer. For a component the game object is recorded too, which lets Matches
        // find the tween through either one.
        r.targetSlot = target->HandleSlot();
        r.targetGeneration = target->HandleGeneration();
        if (auto* c = dynamic_cast<Component*>(target)) {
            r.ownerSlot = c->gameObject().HandleSlot();
            r.ownerGeneration = c->gameObject().HandleGeneration();
        }
    }
    active_.push_back(index);
    return index;
}

TweenManager::Record* TweenManager::Find(uint32_t index, uint32_t generation) {
    // Gives null for a Dead record as well, so a finished tween is out of reach of its handle even
    // before Compact recycles it.
    if (generation == 0 || index >= capacity_) return nullptr;
    Record& r = At(index);
    if (r.generation != generation || r.state != Record::State::Active) return nullptr;
    return &r;
}

void TweenManager::Release(uint32_t index) {
    // Children go first, while the item list still names them. The generation check skips a child
    // whose record has since been released or reused.
    Record& r = At(index);
    for (SeqItem& item : r.items)
        if (item.child != kNone && At(item.child).generation == item.childGeneration) Release(item.child);
    r.state = Record::State::Free;
    // From here on no old handle matches. Dropping the callbacks also frees whatever they
    // captured, without waiting for the record to be reused.
    r.generation = 0;
    r.get = nullptr;
    r.set = nullptr;
    r.onComplete = nullptr;
    r.items.clear();
    free_[static_cast<int>(FamilyOf(r.kind))].push_back(index);
}

void TweenManager::Compact() {
    // Packs the surviving entries in place and keeps their order. This must not run while a loop
    // is indexing active_, since entries shift and records are released.
    size_t out = 0;
    for (size_t i = 0; i < active_.size(); ++i) {
        const uint32_t index = active_[i];
        Record& r = At(index);
        if (r.state == Record::State::Active && !r.nested) {
            active_[out++] = index;
        } else if (r.state == Record::State::Dead && !r.nested) {
            Release(index);
        }
        // Nested records belong to their sequence from now on.
    }
    active_.resize(out);
}

bool TweenManager::TargetAlive(const Record& r) const {
    // Without a target only sequences and value tweens can run; any other kind counts as dead.
    if (r.targetSlot == 0) return r.kind == Kind::Sequence || r.kind == Kind::Value;
    return Object::Resolve(r.targetSlot, r.targetGeneration) != nullptr;
}

// ---- sequences -------------------------------------------------------------------------------

float TweenManager::EstimateLength(Record& r) {
    // An endless sequence is counted as one loop. Delay 0.5, timeline 2 and 3 loops give 6.5.
    if (r.kind == Kind::Sequence) return r.delay + r.seqDuration * static_cast<float>(r.loops < 1 ? 1 : r.loops);
    float d = r.duration;
    if (r.speedBased && !r.started && TargetAlive(r)) {
        // A nested speed-based tween is timed from the values its target has when it is put in.
        Record probe = {};
        // Startup runs on a throwaway record, so the real one stays unstarted and reads its start
        // value again when its turn comes.
        probe.kind = r.kind;
        probe.axis = r.axis;
        probe.targetSlot = r.targetSlot;
        probe.targetGeneration = r.targetGeneration;
        probe.end = r.end;
        probe.get = std::move(r.get);  // lent to the probe: the getter is not copied
        probe.duration = r.duration;
        probe.speedBased = true;
        Startup(probe);
        r.get = std::move(probe.get);
        d = probe.duration;
    }
    return r.delay + d * static_cast<float>(r.loops < 1 ? 1 : r.loops);
}

void TweenManager::Append(uint32_t seq, uint32_t generation, const Tween& t, bool join, float atTime, bool insert) {
    Record* s = Find(seq, generation);
    Record* c = Find(t.index(), t.generation());
    // Refuses stale handles, a sequence put into itself and a child that already has a parent,
    // since a record has room for one parent only.
    if (!s || !c || s->kind != Kind::Sequence || c == s || c->nested) return;
    c->nested = true;
    c->parent = seq;
    if (c->loops < 0) c->loops = 1;  // an endless child would hold the sequence for ever
    SeqItem item;
    item.child = t.index();
    item.childGeneration = t.generation();
    item.length = EstimateLength(*c);
    if (insert) {
        item.start = atTime;
    } else if (join) {
        // A joined item starts together with the last appended one. Append 2 s, append 1 s, then
        // join 3 s: the starts are 0, 2 and 2, and the sequence lasts 5 s. Inserted items do not
        // move this mark.
        item.start = s->seqLastStart;
    } else {
        item.start = s->seqDuration;
        s->seqLastStart = item.start;
    }
    // An inserted or joined item may end before the current end, so the length only ever grows.
    s->seqDuration = std::max(s->seqDuration, item.start + item.length);
    s->seqSorted = false;
    s->items.push_back(std::move(item));
}

void TweenManager::AddCallback(uint32_t seq, uint32_t generation, TweenCallback cb, float atTime, bool insert) {
    Record* s = Find(seq, generation);
    if (!s || s->kind != Kind::Sequence) return;
    SeqItem item;
    item.callback = std::move(cb);
    if (insert) {
        item.start = atTime;
    } else {
        // A callback takes no time but still moves the mark, so an item joined next starts at the
        // callback's time.
        item.start = s->seqDuration;
        s->seqLastStart = item.start;
    }
    s->seqDuration = std::max(s->seqDuration, item.start);
    s->seqSorted = false;
    s->items.push_back(std::move(item));
}

void TweenManager::SortItems(Record& seq) {
    // GotoSequence runs items in list order, so the list must be in time order before playback.
    // Adding an item clears the flag because it may belong earlier.
    InsertionSort(seq.items, [](const SeqItem& a, const SeqItem& b) { return a.start < b.start; });
    seq.seqSorted = true;
}

void TweenManager::RewindSequence(Record& seq) {
    // Goes from last to first so that the earliest tween of a property has the final word. With x
    // going 0 to 5 and then 5 to 9, the second tween puts back 5 and the first then puts back 0.
    for (size_t i = seq.items.size(); i-- > 0;) {
        SeqItem& item = seq.items[i];
        item.progress = 0;
        item.done = false;
        if (item.child == kNone) continue;
        Record& c = At(item.child);
        if (c.generation != item.childGeneration) continue;
        // GotoSequence left finished children Dead but unreleased, so they can be revived. They
        // stay started, and later loops reuse the start values of the first.
        c.state = Record::State::Active;
        if (c.kind == Kind::Sequence) RewindSequence(c);
        if (c.started && c.kind != Kind::Sequence) Apply(c, 0.0f, false);
        c.delayElapsed = 0;
        c.elapsed = 0;
        c.loopsDone = 0;
    }
}

TweenManager::Step TweenManager::GotoSequence(uint32_t index, float t) {
    // Brings the items up to time t. Callbacks run along the way and may kill this sequence, so
    // its record is fetched and checked again after each of them. Dead tells the caller to stop.
    const uint32_t generation = At(index).generation;
    const size_t count = At(index).items.size();
    for (size_t i = 0; i < count; ++i) {
        Record& s = At(index);
        if (s.generation != generation || s.state != Record::State::Active) return Step::Dead;
        SeqItem& item = s.items[i];
        if (item.done || t < item.start) continue;
        if (item.child == kNone) {
            // Marked before the call, so completing the sequence from inside the callback does not
            // run it a second time.
            item.done = true;
            RunItemCallback(index, generation, i);
            continue;
        }
        const float local = std::min(t - item.start, item.length);
        // The child is given only the time since its last step. With start 1 and length 2, moving
        // t from 1.5 to 3.4 takes local from 0.5 to 2, so dt is 1.5.
        const float dt = local - item.progress;
        item.progress = local;
        const uint32_t child = item.child;
        if (At(child).generation != item.childGeneration || At(child).state != Record::State::Active) {
            item.done = true;
            continue;
        }
        const Step step = Advance(child, dt);
        // A child whose target is gone ends the whole sequence.
        if (step == Step::Dead) return Step::Dead;
        // A callback inside Advance may have added items and moved the list, so the earlier item
        // reference must not be used from here on.
        Record& s2 = At(index);
        if (s2.generation != generation || s2.state != Record::State::Active) return Step::Dead;
        // The length was fixed when the child was added. A speed-based child that turns out slower
        // is cut off here and set to its end value; a faster one finishes early.
        if (step == Step::Finished || local >= s2.items[i].length) {
            s2.items[i].done = true;
            if (At(child).state == Record::State::Active) {
                At(child).state = Record::State::Dead;
                if (step != Step::Finished) Apply(At(child), 1.0f, true);
                RunCompletion(child);
            }
        }
    }
    return Step::Running;
}

TweenManager::Step TweenManager::AdvanceSequence(uint32_t index, float dt) {
    Record& s = At(index);
    if (!s.seqSorted) SortItems(s);
    s.elapsed += dt;
    const uint32_t generation = s.generation;
    // Lets one step finish many short loops but caps them at 1000; time left over stays in elapsed
    // for the next step.
    for (int guard = 0; guard < 1000; ++guard) {
        Record& r = At(index);
        const float dur = r.seqDuration;
        const bool last = r.loops >= 0 && r.loopsDone + 1 >= r.loops;
        if (r.elapsed < dur) {
            // The ease bends the timeline itself: with OutQuad and a length of 4, elapsed 1 gives
            // 0.4375 * 4 = 1.75.
            float e = dur > 0 ? EaseValue(r.ease, r.elapsed / dur) * dur : 0.0f;
            return GotoSequence(index, e);
        }
        // Goes to the exact, uneased end, so everything still open within the length finishes
        // before the loop is counted.
        const Step step = GotoSequence(index, dur);
        if (step == Step::Dead) return step;
        Record& r2 = At(index);
        if (r2.generation != generation || r2.state != Record::State::Active) return Step::Dead;
        // A sequence of zero length finishes after one pass even when endless, as subtracting its
        // length would make no progress.
        if (last || dur <= 0) return Step::Finished;
        // The excess carries over: elapsed 2.3 with length 2 starts the next loop at 0.3.
        r2.elapsed -= dur;
        ++r2.loopsDone;
        RewindSequence(r2);
    }
    return Step::Running;
}

// ---- single tweens ---------------------------------------------------------------------------

void TweenManager::Startup(Record& r) {
    // Runs when the delay is over, not at creation, so the tween starts from where its target is
    // by then. The target must be alive, because t is used unchecked below.
    r.started = true;
    float distance = 0;
    Transform* t = IsTransformKind(r.kind) ? AsTransform(r) : nullptr;
    switch (r.kind) {
        case Kind::Move:
            r.start = Vec4(t->position(), 0);
            distance = glm::length(Xyz(r.end) - Xyz(r.start));
            break;
        case Kind::LocalMove:
            r.start = Vec4(t->localPosition(), 0);
            distance = glm::length(Xyz(r.end) - Xyz(r.start));
            break;
        case Kind::MoveAxis:
            r.start = Vec4(t->position()[r.axis], 0, 0, 0);
            distance = std::fabs(r.end.x - r.start.x);
            break;
        case Kind::LocalMoveAxis:
            r.start = Vec4(t->localPosition()[r.axis], 0, 0, 0);
            distance = std::fabs(r.end.x - r.start.x);
            break;
        case Kind::RotateEuler:
        case Kind::LocalRotateEuler: {
            const Vec3 e = r.kind == Kind::RotateEuler ? t->eulerAngles() : t->localEulerAngles();
            // Going from 350 to 10 degrees aims at 370, a turn of 20 instead of 340 back.
            r.start = Vec4(e, 0);
            // Each axis the short way round.
            for (int i = 0; i < 3; ++i) r.endAdjusted[i] = e[i] + DeltaAngle(e[i], r.end[i]);
            // The axis with the longest turn sets the time of a speed-based rotation.
            distance = std::max({std::fabs(r.endAdjusted.x - e.x), std::fabs(r.endAdjusted.y - e.y),
                                 std::fabs(r.endAdjusted.z - e.z)});
            break;
        }
        case Kind::RotateQuat:
        case Kind::LocalRotateQuat: {
            const Quat q = r.kind == Kind::RotateQuat ? t->rotation() : t->localRotation();
            r.start = FromQuat(q);
            distance = AngleBetween(q, ToQuat(r.end));
            break;
        }
        case Kind::LookAt: {
            const Quat q = t->rotation();
            r.start = FromQuat(q);
            // The direction is worked out once, so movement of the object during the tween does
            // not change the goal.
            r.endAdjusted = FromQuat(LookRotation(Xyz(r.end) - t->position()));
            distance = AngleBetween(q, ToQuat(r.endAdjusted));
            break;
        }
        case Kind::Scale:
            r.start = Vec4(t->localScale(), 0);
            distance = glm::length(Xyz(r.end) - Xyz(r.start));
            break;
        case Kind::ShakePosition:
            r.start = Vec4(t->localPosition(), 0);
            BuildShake(r);
            break;
        case Kind::ShakeRotation:
            r.start = FromQuat(t->localRotation());
            BuildShake(r);
            break;
        case Kind::Value:
            // Without a getter the start stays at the zero set by Create.
            if (r.get) r.start = r.get();
            distance = glm::length(r.end - r.start);
            break;
        case Kind::Sequence:
            break;
    }
    // Until this point duration holds the speed: distance 10 at speed 5 becomes 2 s, and speed 0
    // finishes at once. Running this twice on a record would divide again, which the started flag
    // prevents.
    if (r.speedBased && r.kind != Kind::ShakePosition && r.kind != Kind::ShakeRotation && r.kind != Kind::Sequence)
        r.duration = r.duration > 0 ? distance / r.duration : 0.0f;
}

void TweenManager::BuildShake(Record& r) {
    // Vibrato is swings per second: 10 over 0.5 s makes 5 segments and 6 points. The first and
    // last are zero, so the shake begins and ends at rest, and the minimum of 2 leaves at least
    // one real offset.
    const int n = std::max(2, static_cast<int>(static_cast<float>(r.vibrato) * r.duration));
    r.shake.resize(static_cast<size_t>(n) + 1);
    r.shake[0] = Vec3(0);
    r.shake[static_cast<size_t>(n)] = Vec3(0);
    Vec3 dir = Random::OnUnitSphere();
    for (int i = 1; i < n; ++i) {
        // Each swing goes back against the one before, turned by a random angle of up to
        // randomness degrees.
        if (i > 1) dir = Perturb(-dir, r.randomness);
        // With 5 segments the fade runs 0.8, 0.6, 0.4, 0.2 over the inner points.
        const float fade = r.fadeOut ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
        // |dir| is 1, so every axis stays inside its strength.
        r.shake[static_cast<size_t>(i)] = dir * r.strength * fade;
    }
}

// Writes the value for eased progress e, which back eases may take outside 0 to 1. With atEnd set,
// e is ignored and the exact end is written; for a shake that is the start pose. False means the
// target is gone.
bool TweenManager::Apply(Record& r, float e, bool atEnd) {
    if (r.kind == Kind::Value) {
        if (r.set) r.set(atEnd ? r.end : Mix(r.start, r.end, e));
        return true;
    }
    Transform* t = AsTransform(r);
    if (!t) return false;
    switch (r.kind) {
        case Kind::Move:
            t->SetPosition(Xyz(atEnd ? r.end : Mix(r.start, r.end, e)));
            break;
        case Kind::LocalMove:
            t->SetLocalPosition(Xyz(atEnd ? r.end : Mix(r.start, r.end, e)));
            break;
        case Kind::MoveAxis:
        case Kind::LocalMoveAxis: {
            const float v = atEnd ? r.end.x : r.start.x * (1.0f - e) + r.end.x * e;
            // The other two axes are read afresh, so separate tweens can drive different axes of
            // one object.
            Vec3 p = r.kind == Kind::MoveAxis ? t->position() : t->localPosition();
            p[r.axis] = v;
            if (r.kind == Kind::MoveAxis)
                t->SetPosition(p);
            else
                t->SetLocalPosition(p);
            break;
        }
        case Kind::RotateEuler:
        case Kind::LocalRotateEuler: {
            const Quat q = QuatFromEuler(Xyz(atEnd ? r.end : Mix(r.start, r.endAdjusted, e)));
            if (r.kind == Kind::RotateEuler)
                t->SetRotation(q);
            else
                t->SetLocalRotation(q);
            break;
        }
        case Kind::RotateQuat:
        case Kind::LocalRotateQuat:
        case Kind::LookAt: {
            const Quat goal = ToQuat(r.kind == Kind::LookAt ? r.endAdjusted : r.end);
            const Quat q = atEnd ? goal : glm::slerp(ToQuat(r.start), goal, e);
            if (r.kind == Kind::LocalRotateQuat)
                t->SetLocalRotation(q);
            else
                t->SetRotation(q);
            break;
        }
        case Kind::Scale:
            t->SetLocalScale(Xyz(atEnd ? r.end : Mix(r.start, r.end, e)));
            break;
        case Kind::ShakePosition:
        case Kind::ShakeRotation: {
            Vec3 offset(0);
            if (!atEnd && !r.shake.empty()) {
                const float n = static_cast<float>(r.shake.size() - 1);
                const float s = Clamp01(e) * n;
                // Capped so that i + 1 stays in range: with 5 segments, e = 1 gives s = 5, i = 4
                // and f = 1, the last point.
                const size_t i = std::min(static_cast<size_t>(s), r.shake.size() - 2);
                const float f = s - static_cast<float>(i);
                offset = r.shake[i] * (1.0f - f) + r.shake[i + 1] * f;
            }
            if (r.kind == Kind::ShakeRotation) {
                t->SetLocalRotation(atEnd ? ToQuat(r.start) : ToQuat(r.start) * QuatFromEuler(offset));
                break;
            }
            Vec3 p = Xyz(r.start) + offset;
            if (atEnd) {
                p = Xyz(r.start);
            } else if (r.snapping) {
                // Whole units, but never outside the strength bound.
                for (int k = 0; k < 3; ++k)
                    p[k] = std::clamp(std::round(p[k]), r.start[k] - r.strength[k], r.start[k] + r.strength[k]);
            }
            t->SetLocalPosition(p);
            break;
        }
        case Kind::Value:
        case Kind::Sequence:
            break;
    }
    return true;
}

void TweenManager::ApplyProgress(Record& r) {
    float p = r.duration > 0 ? r.elapsed / r.duration : 1.0f;
    // Odd yoyo loops mirror progress before easing, so the way back retraces the same curve: 0.25
    // is eased as 0.75.
    if (r.loopType == LoopType::Yoyo && (r.loopsDone & 1)) p = 1.0f - p;
    Apply(r, EaseValue(r.ease, Clamp01(p)), false);
}

TweenManager::Step TweenManager::Advance(uint32_t index, float dt) {
    Record& r = At(index);
    if (!TargetAlive(r)) return Step::Dead;
    // A rewound child comes through here again for its delay but is not started anew.
    if (!r.started || r.delayElapsed < r.delay) {
        r.delayElapsed += dt;
        if (r.delayElapsed < r.delay) return Step::Running;
        // Time beyond the delay goes to the tween: delay 0.5 with 0.6 elapsed leaves 0.1.
        dt = r.delayElapsed - r.delay;
        r.delayElapsed = r.delay;
        if (!r.started) Startup(r);
    }
    if (r.kind == Kind::Sequence) return AdvanceSequence(index, dt);
    r.elapsed += dt;
    // A long frame may finish several loops. Zero duration counts as the last loop even when
    // endless, or this would never exit.
    while (r.elapsed >= r.duration) {
        const bool last = (r.loops >= 0 && r.loopsDone + 1 >= r.loops) || r.duration <= 0;
        if (last) {
            // The last loop of a yoyo ends where it began when that loop runs backwards.
            const bool backwards = r.loopType == LoopType::Yoyo && (r.loopsDone & 1);
            if (backwards)
                Apply(r, 0.0f, false);
            else
                Apply(r, 1.0f, true);
            r.elapsed = r.duration;
            return Step::Finished;
        }
        r.elapsed -= r.duration;
        ++r.loopsDone;
    }
    ApplyProgress(r);
    return Step::Running;
}

// ---- completion and killing ------------------------------------------------------------------

void TweenManager::RunCompletion(uint32_t index) {
    Record& r = At(index);
    if (!r.onComplete) return;
    // Moved out: the callback may kill or create tweens, or set a new completion on this handle.
    TweenCallback fn = std::move(r.onComplete);
    // A moved-from callback is not sure to be empty, so it is cleared to keep it from running
    // twice.
    r.onComplete = nullptr;
    SafeCall(fn);
}

void TweenManager::RunItemCallback(uint32_t index, uint32_t generation, size_t item) {
    // Moved out and back: the callback may add to this sequence, and a looping sequence calls it again.
    TweenCallback fn = std::move(At(index).items[item].callback);
    SafeCall(fn);
    Record& s = At(index);
    // The record is looked up again because the callback may have changed the item list; the
    // callback goes back only if the record still holds the same sequence.
    if (s.generation == generation && item < s.items.size()) s.items[item].callback = std::move(fn);
}

void TweenManager::CompleteRecord(uint32_t index) {
    Record& r = At(index);
    if (r.state != Record::State::Active) return;
    const uint32_t generation = r.generation;
    if (r.kind == Kind::Sequence) {
        // Completing covers what is left of the current pass; remaining loops are skipped.
        if (!r.seqSorted) SortItems(r);
        // Everything still ahead finishes in timeline order, callbacks included.
        r.state = Record::State::Dead;
        for (size_t i = 0; i < At(index).items.size(); ++i) {
            Record& s = At(index);
            if (s.generation != generation) return;
            SeqItem& item = s.items[i];
            if (item.done) continue;
            // Marked first so that a nested call cannot run the item again.
            item.done = true;
            if (item.child == kNone) {
                RunItemCallback(index, generation, i);
            } else if (At(item.child).generation == item.childGeneration) {
                CompleteRecord(item.child);
            }
        }
        if (At(index).generation == generation) RunCompletion(index);
        return;
    }
    r.state = Record::State::Dead;
    // With its target gone the tween ends without a write and without its completion callback.
    if (!TargetAlive(r)) return;
    // An unstarted tween still needs its start value, as a yoyo may end on it and a shake returns
    // to it.
    if (!r.started) Startup(r);
    // With 2 yoyo loops the last one runs backwards, so the tween ends on its start value. An
    // endless one goes to its end value.
    const bool backwards = r.loopType == LoopType::Yoyo && r.loops > 0 && ((r.loops - 1) & 1);
    if (backwards)
        Apply(r, 0.0f, false);
    else
        Apply(r, 1.0f, true);
    RunCompletion(index);
}

void TweenManager::KillRecord(uint32_t index, bool complete) {
    Record& r = At(index);
    if (r.state != Record::State::Active) return;
    // A nested tween cannot leave its sequence alone: the sequence goes with it.
    if (r.nested && r.parent != kNone) {
        // Climbs through nested sequences to the outermost one, the only one that Update drives
        // directly.
        uint32_t top = index;
        while (At(top).nested && At(top).parent != kNone) top = At(top).parent;
        index = top;
    }
    {
        // The inner block ends the guard before busy_ is tested below. When called from a
        // callback, the outer pass is still busy and does the compacting itself.
        Busy busy(busy_);
        if (complete)
            CompleteRecord(index);
        else
            At(index).state = Record::State::Dead;
    }
    if (busy_ == 0) Compact();
}

bool TweenManager::Matches(uint32_t index, uint32_t slot, uint32_t generation) {
    const Record& r = At(index);
    if ((r.targetSlot == slot && r.targetGeneration == generation) ||
        (r.ownerSlot == slot && r.ownerGeneration == generation))
        return true;
    // A sequence matches when any tween inside it does, at any depth, so killing by target takes
    // the whole sequence.
    for (const SeqItem& item : r.items)
        if (item.child != kNone && At(item.child).generation == item.childGeneration &&
            Matches(item.child, slot, generation))
            return true;
    return false;
}

int TweenManager::KillTarget(const Object& target, bool complete) {
    const uint32_t slot = target.HandleSlot(), generation = target.HandleGeneration();
    int count = 0;
    {
    Busy busy(busy_);
    // Completions may add tweens; only those present now are considered.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = active_[i];
        Record& r = At(index);
        if (r.state != Record::State::Active || r.nested || !Matches(index, slot, generation)) continue;
        // Counts top-level tweens, so a sequence adds one however many children it has.
        ++count;
        if (complete)
            CompleteRecord(index);
        else
            r.state = Record::State::Dead;
    }
    }
    if (busy_ == 0) Compact();
    return count;
}

bool TweenManager::IsTweening(const Object& target) {
    const uint32_t slot = target.HandleSlot(), generation = target.HandleGeneration();
    for (uint32_t index : active_) {
        const Record& r = At(index);
        if (r.state == Record::State::Active && !r.nested && Matches(index, slot, generation)) return true;
    }
    return false;
}

void TweenManager::KillAll(bool complete) {
    {
    Busy busy(busy_);
    // The count is taken up front, so tweens created by completion callbacks are left running.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = active_[i];
        Record& r = At(index);
        if (r.state != Record::State::Active || r.nested) continue;
        if (complete)
            CompleteRecord(index);
        else
            r.state = Record::State::Dead;
    }
    }
    if (busy_ == 0) Compact();
}

int TweenManager::ActiveCount() const {
    int n = 0;
    for (uint32_t index : active_) {
        const Record& r = const_cast<TweenManager*>(this)->At(index);
        // The list can still hold dead or newly nested records until the next Compact, so both are
        // filtered out.
        if (r.state == Record::State::Active && !r.nested) ++n;
    }
    return n;
}

// The length of one loop, without the delay.
float TweenManager::DurationOf(const Record& r) const { return r.kind == Kind::Sequence ? r.seqDuration : r.duration; }

bool TweenManager::Survives(uint32_t index) {
    const Record& r = At(index);
    bool any = false;
    if (r.targetSlot != 0) {
        // A component's tween is judged by its game object, since only scene objects have the
        // persistent flag.
        Object* o = Object::Resolve(r.ownerSlot ? r.ownerSlot : r.targetSlot,
                                    r.ownerSlot ? r.ownerGeneration : r.targetGeneration);
        auto* so = dynamic_cast<SceneObject*>(o);
        if (!so || !so->persistent()) return false;
        any = true;
    }
    for (const SeqItem& item : r.items) {
        if (item.child == kNone) continue;
        if (At(item.child).generation != item.childGeneration) continue;
        if (!Survives(item.child)) return false;
        any = true;
    }
    // Something must vouch for the tween: a value tween without a target, or a sequence of
    // callbacks alone, does not survive.
    return any;
}

void TweenManager::BeforeSceneUnload() {
    for (uint32_t index : active_) {
        Record& r = At(index);
        // No completion callbacks run for tweens dropped this way.
        if (r.state == Record::State::Active && !r.nested && !Survives(index)) r.state = Record::State::Dead;
    }
    if (busy_ == 0) Compact();
}

// ---- the frame -------------------------------------------------------------------------------

void TweenManager::UpdateTweens() { Update(Time::deltaTime, Time::unscaledDeltaTime); }

void TweenManager::Update(float scaledDelta, float unscaledDelta) {
    {
    Busy busy(busy_);
    // Tweens created by callbacks during this pass start with the next one.
    const size_t n = active_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = active_[i];
        Record& r = At(index);
        if (r.state != Record::State::Active || r.nested) continue;
        // Only the top-level flag picks the clock; children in a sequence receive the sequence's
        // time whatever their own flag says.
        const Step step = Advance(index, r.unscaled ? unscaledDelta : scaledDelta);
        Record& after = At(index);
        if (after.state != Record::State::Active) continue;  // killed by a callback
        if (step == Step::Dead) {
            after.state = Record::State::Dead;
        } else if (step == Step::Finished) {
            // Marked Dead before the callback, so killing the same tween from inside it does
            // nothing.
            after.state = Record::State::Dead;
            RunCompletion(index);
        }
    }
    }
    if (busy_ == 0) Compact();
}

}  // namespace engine
