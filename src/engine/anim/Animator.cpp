/*
 * Runs a controller's state machine on one object: it picks the state, moves its playhead, fires
 * clip events and writes the curves. The public setters and Play just store values in Impl;
 * Advance acts on them, through an AnimatorRun built for that call. One Advance enters a requested
 * or default state, takes a ready transition, plays the old and new states forward and writes the
 * pose last. Events and OnStateEnter run game code in the middle of this, so the steps after them
 * check Alive and the `changes` counter before going on. The controller is loaded on first use by
 * EnsureLoaded, which nearly all entry points call first.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/AssetErrors.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(Animator) {
    b.Field("controller", &Animator::controller);
    b.Field("speed", &Animator::speed);
    b.Field("unscaledTime", &Animator::unscaledTime);
    b.Loaded(&Animator::Preload);
}

namespace {

// Behaviour fields come from the controller file, which has no objects to refer to.
class NoReferences final : public LoadContext {
public:
    void AddReference(const std::string& path, std::function<bool(SceneObject*)> assign) override {
        error = "references (" + path + ") are not available in a controller";
        assign(nullptr);
    }
    std::string error;
};

}  // namespace

// What belongs to one run of one controller. SetController replaces it whole, while OnEnable
// resets just the playback part and keeps the storage.
struct Animator::Impl {
    struct Play {
        // Index into the controller's states, or -1 for none.
        int state = -1;
        float normalized = 0;  // passes of the clip since entry; may exceed 1 for clips that do not loop
        ClipBinding binding;
    };
    // One float per controller parameter, at the same index. Bools and triggers are 0 or 1, and
    // integers are stored as floats too, so they are exact up to 16777216.
    std::vector<float> params;
    // Cleared by OnEnable, which makes the next EnsureLoaded refill the defaults.
    bool paramsReady = false;
    // Keeps a bad controller from being loaded and reported again on each call.
    bool loadFailed = false;
    bool entered = false;
    // Tells the first enabling from later ones, so that parameters and a Play set before the first
    // one are kept.
    bool everEnabled = false;
    bool behavioursMade = false;
    // The state Play asked for, or -1; the next Advance enters it.
    int pendingState = -1;
    float pendingTime = 0;
    Play current;
    // The state being left during a cross-fade; it goes on playing until the fade ends.
    Play previous;
    bool inTransition = false;
    // Seconds since the fade began, not scaled by any speed.
    float fade = 0;
    float fadeDuration = 0;
    // Counts entries into states. Code that calls out to game code compares it before and after,
    // to notice that another state was entered meanwhile.
    uint32_t changes = 0;
    // One list per state, by state index.
    std::vector<std::vector<Ref<StateBehaviour>>> behaviours;
    // Parameter names and event functions already warned about, in one list, so a missing one is
    // logged once and not every frame.
    std::vector<std::string> warned;
};

Animator::Animator() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
Animator::~Animator() = default;

// ---- loading ---------------------------------------------------------------------------------

bool Animator::EnsureLoaded() {
    if (!controller_) {
        // An empty path is no error: the animator simply does nothing.
        if (controller.empty() || impl_->loadFailed) return false;
        Result<std::shared_ptr<const AnimatorController>> loaded = AnimatorController::Load(controller);
        if (!loaded) {
            impl_->loadFailed = true;
            // Hits and pickups happen on animation events: without its controller the game cannot be played.
            AssetErrors::Fatal("Animator on " + gameObject().name() + ": cannot load controller \"" + controller +
                               "\": " + loaded.error().Text());
            return false;
        }
        controller_ = std::move(*loaded);
    }
    // Separate from loading, since a re-enabled animator needs fresh defaults from a controller it
    // already has. Setters come through here first, so a value set right after enabling lands on
    // top of the defaults.
    if (!impl_->paramsReady) {
        impl_->params.clear();
        for (const auto& p : controller_->parameters) impl_->params.push_back(p.defaultValue);
        impl_->paramsReady = true;
    }
    return true;
}

void Animator::Preload() {
    // Into the shared cache only: a failure is reported when the animator first runs, as before.
    if (controller_ || controller.empty()) return;
    const Result<std::shared_ptr<const AnimatorController>> loaded = AnimatorController::Load(controller);
    if (!loaded) return;
    const std::shared_ptr<const AnimatorController>& c = *loaded;
    // Objects made ahead and shown later (pooled, or waiting for their wave) then start without
    // allocating.
    impl_->params.reserve(c->parameters.size());
    impl_->behaviours.reserve(c->states.size());
    // The largest curve count among the clips, for both slots, because a fade swaps them and
    // either may come to hold the longest clip. Clips with 3, 12 and 5 curves reserve 12.
    size_t curves = 0;
    for (const AnimatorState& st : c->states)
        if (st.clip) curves = std::max(curves, st.clip->curves.size());
    impl_->current.binding.Reserve(curves);
    impl_->previous.binding.Reserve(curves);
}

// Parameters, current state and a pending Play are lost with the old Impl; the new controller
// starts from its default state at the next Advance. The old behaviours must be destroyed first,
// as their list goes with that Impl. With a null `c`, EnsureLoaded falls back to the `controller`
// path.
void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
    for (auto& list : impl_->behaviours)
        for (auto& b : list)
            if (b) MainLoop::Current().Destroy(b.Get());
    const bool everEnabled = impl_->everEnabled;
    impl_ = std::make_unique<Impl>();
    impl_->everEnabled = everEnabled;
    controller_ = std::move(c);
    EnsureLoaded();
}

// ---- parameters ------------------------------------------------------------------------------

namespace {
// Returns the parameter's index, or -1 without a controller, -2 for an unknown name and -3 for a
// wrong type. `anyFlag` lets Bool and Trigger stand in for each other; GetBool uses it to read
// triggers.
int Lookup(const AnimatorController* c, std::string_view name, AnimatorParameterType type, bool anyFlag) {
    if (!c) return -1;
    const int i = c->FindParameter(name);
    if (i < 0) return -2;
    const auto t = c->parameters[static_cast<size_t>(i)].type;
    const bool flag = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    if (t != type && !(anyFlag && flag)) return -3;
    return i;
}
}  // namespace

// Leaves `value` as a reference to the parameter, or returns FAILRET from the calling method after
// warning once per name. It declares `idx` and `value`, so it fits once in a scope. The void
// setters pass an empty FAILRET, which makes a plain return.
#define ANIMATOR_PARAM(NAME, TYPE, ANYFLAG, FAILRET)                                                       \
    if (!EnsureLoaded()) return FAILRET;                                                                    \
    const int idx = Lookup(controller_.get(), NAME, TYPE, ANYFLAG);                                       \
    if (idx < 0) {                                                                                          \
        std::string key(NAME);                                                                              \
        if (std::find(impl_->warned.begin(), impl_->warned.end(), key) == impl_->warned.end()) {           \
            impl_->warned.push_back(key);                                                                   \
            Log::Warning("Animator on {}: {} parameter \"{}\"", gameObject().name(),                      \
                         idx == -3 ? "wrong type of" : "no", key);                                          \
        }                                                                                                   \
        return FAILRET;                                                                                     \
    }                                                                                                       \
    float& value = impl_->params[static_cast<size_t>(idx)];

// The trigger stays raised until a transition that tests it is taken, ResetTrigger is called or
// the defaults are refilled. Raising it twice before that counts once.
void Animator::SetTrigger(std::string_view name) {
    ANIMATOR_PARAM(name, AnimatorParameterType::Trigger, false, )
    value = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
    ANIMATOR_PARAM(name, AnimatorParameterType::Trigger, false, )
    value = 0.0f;
}
bool Animator::GetTrigger(std::string_view name) const {
    // The getters are const but may have to load the controller first. Unlike the setters they
    // give a zero value for an unknown name without a warning.
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureLoaded()) return false;
    const int idx = Lookup(controller_.get(), name, AnimatorParameterType::Trigger, false);
    return idx >= 0 && impl_->params[static_cast<size_t>(idx)] != 0.0f;
}
void Animator::SetBool(std::string_view name, bool v) {
    ANIMATOR_PARAM(name, AnimatorParameterType::Bool, false, )
    value = v ? 1.0f : 0.0f;
}
bool Animator::GetBool(std::string_view name) const {
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureLoaded()) return false;
    const int idx = Lookup(controller_.get(), name, AnimatorParameterType::Bool, true);
    return idx >= 0 && impl_->params[static_cast<size_t>(idx)] != 0.0f;
}
void Animator::SetFloat(std::string_view name, float v) {
    ANIMATOR_PARAM(name, AnimatorParameterType::Float, false, )
    value = v;
}
float Animator::GetFloat(std::string_view name) const {
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureLoaded()) return 0.0f;
    const int idx = Lookup(controller_.get(), name, AnimatorParameterType::Float, false);
    return idx >= 0 ? impl_->params[static_cast<size_t>(idx)] : 0.0f;
}
void Animator::SetInteger(std::string_view name, int v) {
    ANIMATOR_PARAM(name, AnimatorParameterType::Int, false, )
    value = static_cast<float>(v);
}
int Animator::GetInteger(std::string_view name) const {
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureLoaded()) return 0;
    const int idx = Lookup(controller_.get(), name, AnimatorParameterType::Int, false);
    return idx >= 0 ? static_cast<int>(impl_->params[static_cast<size_t>(idx)]) : 0;
}
bool Animator::HasParameter(std::string_view name) const {
    auto* self = const_cast<Animator*>(this);
    return self->EnsureLoaded() && controller_->FindParameter(name) >= 0;
}
#undef ANIMATOR_PARAM

// ---- states ----------------------------------------------------------------------------------

namespace {
// currentStateName returns a reference, so "no state" needs a string that outlives the call.
const std::string kNoState;
}

const std::string& Animator::currentStateName() const {
    auto* self = const_cast<Animator*>(this);
    if (!self->EnsureLoaded() || controller_->states.empty()) return kNoState;
    // A pending Play wins, so the name is the requested one even before Advance enters it. Before
    // the first entry the default state is reported, and during a fade the new state.
    int s = impl_->pendingState >= 0 ? impl_->pendingState : impl_->entered ? impl_->current.state : controller_->defaultState;
    if (s < 0) return kNoState;
    return controller_->states[static_cast<size_t>(s)].name;
}

bool Animator::IsInState(std::string_view stateName) const {
    const std::string& n = currentStateName();
    return !n.empty() && n == stateName;
}

// Counts passes since entry: 2.25 is a quarter into the third pass. After Play it still tells the
// old state's time until the next Advance.
float Animator::normalizedTime() const { return impl_->current.normalized; }
bool Animator::IsInTransition() const { return impl_->inTransition; }

namespace {

bool ConditionsHold(const AnimatorTransition& t, const std::vector<float>& params) {
    using M = AnimatorCondition::Mode;
    // All conditions must hold. An empty list holds too, so a transition with nothing but an exit
    // time fires on time alone.
    for (const AnimatorCondition& c : t.conditions) {
        const float v = params[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
            case M::If: ok = v != 0.0f; break;
            case M::IfNot: ok = v == 0.0f; break;
            case M::Greater: ok = v > c.value; break;
            case M::Less: ok = v < c.value; break;
            case M::Equals: ok = v == c.value; break;
            case M::NotEqual: ok = v != c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

// The normalized time within [n0, n1] at which an exit-time transition fires, or -1.
float ExitPoint(const AnimatorTransition& t, float n0, float n1, bool loop) {
    const float e = t.exitTime;
    // A clip that does not loop can leave late: with exit time 0.9 and conditions that come true
    // at 1.5, it fires at 1.5 at once.
    if (!loop) return n1 >= e ? std::max(n0, e) : -1.0f;
    // From 1 up, the exit time names a single moment counted from entry. If it goes by while the
    // conditions fail, it does not come round again.
    if (e >= 1.0f) return (n0 <= e && e <= n1) ? e : -1.0f;
    // Below 1 the exit point recurs in each pass, and this finds the next one: e = 0.75 and n0 =
    // 1.9 give 0.75 + ceil(1.15) = 2.75, which fires if n1 gets that far.
    const float p = e + std::max(0.0f, std::ceil(n0 - e));
    return p <= n1 ? p : -1.0f;
}

}  // namespace

void Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!EnsureLoaded()) return;
    const int s = controller_->FindState(stateName);
    if (s < 0) {
        Log::Warning("Animator on {}: no state \"{}\"", gameObject().name(), std::string(stateName));
        return;
    }
    // A second Play before the next update replaces the first.
    impl_->pendingState = s;
    impl_->pendingTime = normalizedTime;
    // Entered at the next update, where the state's behaviours can be created safely.
}

// Internals kept out of the header.
namespace {

struct AnimatorRun {
    Animator& a;
    Animator::Impl& m;
    const AnimatorController& c;

    const AnimatorState& State(int s) const { return c.states[static_cast<size_t>(s)]; }

    float SpeedOf(int s) const {
        const AnimatorState& st = State(s);
        float sp = a.speed * st.speed;
        if (st.speedParameter >= 0) sp *= m.params[static_cast<size_t>(st.speedParameter)];
        // A negative product is held at 0, so a playhead can stand still but not run backwards,
        // which PassEvents could not follow.
        return std::max(sp, 0.0f);
    }

    // To be asked after each call into game code, which may have disabled or destroyed the
    // animator.
    bool Alive() const { return a.IsAlive() && a.isActiveAndEnabled(); }

    void MakeBehaviours() {
        // Set before AddComponent runs, so an Advance called from there does not build the
        // behaviours twice. OnEnable leaves it set, and the same components serve again.
        m.behavioursMade = true;
        m.behaviours.assign(c.states.size(), {});
        for (size_t s = 0; s < c.states.size(); ++s) {
            for (const AnimatorStateBehaviourDesc& desc : c.states[s].behaviours) {
                auto* b = static_cast<StateBehaviour*>(a.gameObject().AddComponent(*desc.type));
                if (!b) continue;
                NoReferences ctx;
                for (auto it = desc.fields.begin(); it != desc.fields.end(); ++it) {
                    const FieldInfo* f = desc.type->FindField(it.key());
                    const Result<void> read =
                        f ? f->load(*b, it.value(), ctx) : Result<void>(LoadError{.message = "unknown field"});
                    // A bad field is logged and skipped; the behaviour is kept with its other
                    // fields.
                    if (!read)
                        Log::Error("{}: state {} behaviour {}.{}: {}", c.path, c.states[s].name, desc.type->name,
                                   it.key(), read.error().Text());
                }
                m.behaviours[s].emplace_back(b);
            }
        }
    }

    void Enter(int s, float normalizedTime) {
        m.current.state = s;
        m.current.normalized = std::max(0.0f, normalizedTime);
        // A state without a clip clears the binding, or the last clip's curves would go on being
        // written.
        if (const auto& clip = State(s).clip) m.current.binding.Bind(*clip, a.transform());
        else m.current.binding.Clear();
        ++m.changes;
        if (static_cast<size_t>(s) < m.behaviours.size()) {
            const uint32_t change = m.changes;
            for (size_t i = 0; i < m.behaviours[static_cast<size_t>(s)].size(); ++i) {
                StateBehaviour* b = m.behaviours[static_cast<size_t>(s)][i].Get();
                if (b && b->isActiveAndEnabled()) b->OnStateEnter(a);
                // A behaviour may have caused another state to be entered; the rest of this list
                // then belongs to a state already left.
                if (!Alive() || m.changes != change) return;
            }
        }
    }

    void Take(int index) {
        const AnimatorTransition& t = c.transitions[static_cast<size_t>(index)];
        // Lowers just the triggers this transition tested; others stay raised. This comes before
        // Enter, so a trigger raised again in OnStateEnter is kept for a later transition.
        for (const AnimatorCondition& cond : t.conditions)
            if (c.parameters[static_cast<size_t>(cond.parameter)].type == AnimatorParameterType::Trigger)
                m.params[static_cast<size_t>(cond.parameter)] = 0.0f;
        if (t.duration > 0.0f) {
            // Enter below overwrites every field of current; swapping keeps the binding's list.
            std::swap(m.previous, m.current);
            m.inTransition = true;
            m.fade = 0;
            m.fadeDuration = t.duration;
        } else {
            m.inTransition = false;
        }
        Enter(t.to, 0.0f);
    }

    // Applies to any-state transitions, whose `from` is negative. Without it, one whose bool stays
    // true would restart its own target state on each update.
    bool SelfOk(const AnimatorTransition& t) const {
        return t.from >= 0 || t.canTransitionToSelf || t.to != m.current.state;
    }

    int ReadyWithoutExitTime() const {
        // Any-state transitions go before the state's own, and within a list the first that holds
        // wins.
        for (int i : c.anyStateTransitions) {
            const auto& t = c.transitions[static_cast<size_t>(i)];
            if (!t.hasExitTime && SelfOk(t) && ConditionsHold(t, m.params)) return i;
        }
        for (int i : State(m.current.state).transitions) {
            const auto& t = c.transitions[static_cast<size_t>(i)];
            if (!t.hasExitTime && ConditionsHold(t, m.params)) return i;
        }
        return -1;
    }

    /// Plays `p` forward by `dn` passes, firing its events; false when an event changed the state or
    /// ended the animator.
    bool Pass(Animator::Impl::Play& p, float dn) {
        const AnimatorState& st = State(p.state);
        const float n0 = p.normalized, n1 = n0 + dn;
        if (st.clip) {
            const uint32_t change = m.changes;
            const bool go = PassEvents(*st.clip, st.loop, n0, n1, [&](const AnimationEvent& e) {
                if (!DispatchAnimationEvent(a.gameObject(), e)) {
                    if (std::find(m.warned.begin(), m.warned.end(), e.function) == m.warned.end()) {
                        m.warned.push_back(e.function);
                        Log::Warning("animation event {} on {} has no receiver", e.function, a.gameObject().name());
                    }
                }
                return Alive() && m.changes == change;
            });
            // The playhead is left alone here, since after a state change `p` may already hold the
            // new entry's time.
            if (!go) return false;
        }
        p.normalized = n1;
        return true;
    }

    void AdvanceCurrent(float dt) {
        const AnimatorState& st = State(m.current.state);
        const float d = st.duration();
        // Seconds to passes: dt 0.1 at speed 2 on a 0.8 s state is 0.25 of a pass.
        const float dn = dt * SpeedOf(m.current.state) / d;
        const float n0 = m.current.normalized, n1 = n0 + dn;
        if (!m.inTransition) {
            float best = std::numeric_limits<float>::infinity();
            int bestIndex = -1;
            auto consider = [&](int i) {
                const auto& t = c.transitions[static_cast<size_t>(i)];
                if (!t.hasExitTime || !SelfOk(t) || !ConditionsHold(t, m.params)) return;
                const float at = ExitPoint(t, n0, n1, st.loop);
                // The earliest exit point in this step wins. On a tie the one considered first
                // stays, which favours any-state transitions.
                if (at >= 0.0f && at < best) {
                    best = at;
                    bestIndex = i;
                }
            };
            for (int i : c.anyStateTransitions) consider(i);
            for (int i : st.transitions) consider(i);
            if (bestIndex >= 0) {
                // Plays just up to the exit point, so events after it do not fire. If an event
                // stops the pass, the transition is not taken in this update.
                if (!Pass(m.current, best - n0)) return;
                // Time left after the exit point, in seconds because the new state has its own
                // speed and duration. With dt 0.1, n0 0.8, n1 1.05 and best 0.9 it is 0.1 * 0.15 /
                // 0.25 = 0.06.
                const float rest = dn > 0 ? dt * (n1 - best) / dn : 0.0f;
                Take(bestIndex);
                if (!Alive()) return;
                // The rest of the frame belongs to the new state.
                if (rest > 0) Pass(m.current, rest * SpeedOf(m.current.state) / State(m.current.state).duration());
                return;
            }
        }
        Pass(m.current, dn);
    }

    // For a 0.8 s state, normalized 2.25 gives 0.2 when looping and 0.8, the held end, when not.
    static float ClipTime(const AnimatorState& st, float normalized) {
        const float d = st.duration();
        if (st.loop) return (normalized - std::floor(normalized)) * d;
        return std::min(normalized, 1.0f) * d;
    }

    void ApplyCurves() {
        if (m.inTransition && m.previous.state >= 0) {
            // The old state goes first at full weight, because the new one blends from what the
            // transforms hold at that moment. At 0.05 s into a 0.2 s fade the new state weighs
            // 0.25.
            m.previous.binding.Apply(ClipTime(State(m.previous.state), m.previous.normalized));
            const float w = m.fadeDuration > 0 ? std::min(1.0f, m.fade / m.fadeDuration) : 1.0f;
            m.current.binding.Apply(ClipTime(State(m.current.state), m.current.normalized), w);
        } else if (m.current.state >= 0) {
            m.current.binding.Apply(ClipTime(State(m.current.state), m.current.normalized));
        }
    }

    void Advance(float dt) {
        if (c.states.empty()) return;
        if (!m.behavioursMade) MakeBehaviours();
        if (!Alive()) return;
        if (m.pendingState >= 0) {
            const int s = m.pendingState;
            // Cleared before Enter, so a Play called from OnStateEnter is kept for the next
            // Advance. A Play also cuts short a running fade.
            m.pendingState = -1;
            m.inTransition = false;
            m.entered = true;
            Enter(s, m.pendingTime);
        } else if (!m.entered) {
            m.entered = true;
            Enter(c.defaultState, 0.0f);
        }
        if (!Alive()) return;
        dt = std::max(dt, 0.0f);
        // During a fade no transition is looked for, here or in AdvanceCurrent.
        if (!m.inTransition) {
            const int t = ReadyWithoutExitTime();
            if (t >= 0) {
                Take(t);
                if (!Alive()) return;
            }
        }
        if (m.inTransition) {
            const uint32_t change = m.changes;
            // The old state keeps firing its events while it fades out.
            Pass(m.previous, dt * SpeedOf(m.previous.state) / State(m.previous.state).duration());
            if (!Alive()) return;
            if (m.changes != change) m.inTransition = false;
            m.fade += dt;
        }
        AdvanceCurrent(dt);
        if (!Alive()) return;
        ApplyCurves();
        // Checked after the curves are written, so the new state has been applied at full weight
        // before the old one is dropped.
        if (m.inTransition && m.fade >= m.fadeDuration) m.inTransition = false;
    }
};

}  // namespace

void Animator::Advance(float dt) {
    if (!EnsureLoaded()) return;
    // Holds the controller: an event may swap it.
    std::shared_ptr<const AnimatorController> keep = controller_;
    AnimatorRun run{*this, *impl_, *keep};
    run.Advance(dt);
}

// ---- lifecycle -------------------------------------------------------------------------------

void Animator::OnEnable() {
    if (impl_->everEnabled) {
        // Enabling again starts over from the entry state with fresh parameters.
        impl_->entered = false;
        impl_->inTransition = false;
        impl_->pendingState = -1;
        impl_->paramsReady = false;
        // Bindings are cleared rather than replaced, so a pooled object reappears without allocating.
        for (Impl::Play* p : {&impl_->current, &impl_->previous}) {
            p->state = -1;
            p->normalized = 0;
            p->binding.Clear();
        }
    }
    impl_->everEnabled = true;
    MainLoop::Current().GetSystem<AnimatorSystem>().Add(*this);
}

// Nothing is reset until OnEnable, so a disabled animator still reports its last state and
// parameters.
void Animator::OnDisable() {}
void Animator::OnDestroy() {}

}  // namespace engine
