#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/MainLoop.h"
#include "engine/tween/Tweens.h"

namespace engine {

/// Owns and runs the tweens of one loop (frame phase 7). Records are pooled in stable chunks, so a
/// steady frame allocates nothing and callbacks may create or kill tweens while the manager runs.
class TweenManager final : public EngineSystem {
public:
    explicit TweenManager(MainLoop& loop);
    ~TweenManager() override;

    /// The running loop's manager, created on first use; nullptr when no loop lives.
    static TweenManager* Active();

    void UpdateTweens() override;
    /// Tweens of objects that do not survive the load are killed (no completions).
    void BeforeSceneUnload() override;

    /// Advances every running tween by explicit times (the frame uses Time's deltas).
    void Update(float scaledDelta, float unscaledDelta);

    enum class Kind : uint8_t {
        Move,
        LocalMove,
        MoveAxis,
        LocalMoveAxis,
        RotateEuler,
        LocalRotateEuler,
        RotateQuat,
        LocalRotateQuat,
        LookAt,
        Scale,
        ShakePosition,
        ShakeRotation,
        Value,  // generic getter/setter
        Sequence,
    };

    /// Room for a generic tween's accessor wrapped with its conversion to and from Vec4.
    using Getter = InlineFunction<Vec4(), 64>;
    using Setter = InlineFunction<void(const Vec4&), 64>;

    struct SeqItem {
        float start = 0;
        float length = 0;
        float progress = 0;  // seconds fed to the child so far
        uint32_t child = 0xffffffffu;  // record index, or kNone for a callback
        uint32_t childGeneration = 0;
        bool done = false;
        TweenCallback callback;
    };

    struct Record {
        uint32_t generation = 0;
        enum class State : uint8_t { Free, Active, Dead } state = State::Free;
        Kind kind = Kind::Move;
        Ease ease = Ease::OutQuad;
        LoopType loopType = LoopType::Restart;
        uint8_t axis = 0;
        bool speedBased = false;
        bool unscaled = false;
        bool started = false;
        bool nested = false;
        bool fadeOut = false;
        bool snapping = false;
        bool inCallback = false;
        uint32_t targetSlot = 0, targetGeneration = 0;  // the tweened object
        uint32_t ownerSlot = 0, ownerGeneration = 0;    // its scene object, when the target is a component
        uint32_t parent = 0;                            // sequence holding this one
        float delay = 0;
        float delayElapsed = 0;
        float duration = 0;
        float elapsed = 0;
        int loops = 1;
        int loopsDone = 0;
        Vec4 start{0}, end{0}, endAdjusted{0};
        Vec3 strength{0};
        int vibrato = 10;
        float randomness = 90;
        std::vector<Vec3> shake;
        Getter get;
        Setter set;
        TweenCallback onComplete;
        std::vector<SeqItem> items;  // sequences
        float seqDuration = 0;
        float seqLastStart = 0;
        bool seqSorted = false;
    };

    static constexpr uint32_t kNone = 0xffffffffu;

    // ---- used by Tween, Sequence and Tweens ----
    uint32_t Create(Kind kind, Object* target, float duration);
    Record* Find(uint32_t index, uint32_t generation);
    Record& RecordAt(uint32_t index) { return At(index); }
    Tween HandleOf(uint32_t index) { return Tween(index, At(index).generation); }
    engine::Sequence SequenceHandleOf(uint32_t index) { return engine::Sequence(index, At(index).generation); }
    void Append(uint32_t seq, uint32_t generation, const Tween& t, bool join, float atTime, bool insert);
    void AddCallback(uint32_t seq, uint32_t generation, TweenCallback cb, float atTime, bool insert);
    void KillRecord(uint32_t index, bool complete);
    int KillTarget(const Object& target, bool complete);
    bool IsTweening(const Object& target);
    void KillAll(bool complete);
    int ActiveCount() const;
    float DurationOf(const Record& r) const;

private:
    enum class Step : uint8_t { Running, Finished, Dead };
    Record& At(uint32_t i) { return chunks_[i >> kChunkBits][i & (kChunkSize - 1)]; }
    Step Advance(uint32_t index, float dt);
    Step AdvanceSequence(uint32_t index, float dt);
    Step GotoSequence(uint32_t index, float t);
    void Startup(Record& r);
    /// Writes the value at eased progress `e`; `atEnd` writes the exact end values.
    bool Apply(Record& r, float e, bool atEnd);
    void BuildShake(Record& r);
    void ApplyProgress(Record& r);
    /// Jumps to the end and runs completions (nested first, in timeline order).
    void CompleteRecord(uint32_t index);
    void RunCompletion(uint32_t index);
    void RunItemCallback(uint32_t index, uint32_t generation, size_t item);
    void RewindSequence(Record& seq);
    bool TargetAlive(const Record& r) const;
    bool Matches(uint32_t index, uint32_t slot, uint32_t generation);
    bool Survives(uint32_t index);
    void SortItems(Record& seq);
    void Release(uint32_t index);
    void Compact();
    float EstimateLength(Record& r);

    static constexpr uint32_t kChunkBits = 10;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;
    std::vector<std::unique_ptr<Record[]>> chunks_;
    uint32_t capacity_ = 0;
    enum class Family : uint8_t { Plain, Sequence, Shake };
    static constexpr int kFamilies = 3;
    static Family FamilyOf(Kind k) {
        if (k == Kind::Sequence) return Family::Sequence;
        return k == Kind::ShakePosition || k == Kind::ShakeRotation ? Family::Shake : Family::Plain;
    }
    std::vector<uint32_t> free_[kFamilies];  ///< released records by the use they had
    std::vector<uint32_t> active_;  // top-level records in creation order
    int busy_ = 0;  // records are released only when no pass or callback is under way
    struct Busy {
        explicit Busy(int& n) : n_(n) { ++n_; }
        ~Busy() { --n_; }
        int& n_;
    };
};

}  // namespace engine
