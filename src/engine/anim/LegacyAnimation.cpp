/*
 * Plays one clip in a loop by stepping a time value: each step loads and binds the clip if that is
 * still to be done, fires the events passed on the way, then poses the object. Enabling the
 * component registers it with the animator system, and playing_ decides whether a step does
 * anything.
 */
#include "engine/anim/LegacyAnimation.h"

#include <algorithm>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimatorSystem.h"
#include "engine/core/Log.h"
#include "engine/core/MainLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(LegacyAnimation) {
    b.Field("clip", &LegacyAnimation::clip);
    b.Field("playAutomatically", &LegacyAnimation::playAutomatically);
    b.Field("speed", &LegacyAnimation::speed);
    b.Loaded(&LegacyAnimation::Preload);
}

void LegacyAnimation::Preload() {
    // Into the shared cache only; a failure is reported when the clip first plays.
    if (!clip_ && !clip.empty()) (void)AnimationClip::Load(clip);
}

LegacyAnimation::LegacyAnimation() = default;
LegacyAnimation::~LegacyAnimation() = default;

// Keeps time_ and playing_, so a swap during play goes on at the same time in the new clip. The
// next Advance binds again. A clip set here wins over the `clip` path, which is read only while
// clip_ is null.
void LegacyAnimation::SetClip(std::shared_ptr<const AnimationClip> c) {
    clip_ = std::move(c);
    bound_ = false;
}

void LegacyAnimation::Play() {
    time_ = 0;
    playing_ = true;
}

void LegacyAnimation::Stop() { playing_ = false; }

void LegacyAnimation::Advance(float dt) {
    if (!playing_) return;
    if (!clip_) {
        if (clip.empty() || loadFailed_) return;
        Result<std::shared_ptr<const AnimationClip>> loaded = AnimationClip::Load(clip);
        if (!loaded) {
            loadFailed_ = true;
            Log::Error("LegacyAnimation on {}: cannot load clip \"{}\": {}", gameObject().name(), clip,
                       loaded.error().Text());
            return;
        }
        clip_ = std::move(*loaded);
    }
    if (!bound_) {
        binding_.Bind(*clip_, transform());
        bound_ = true;
    }
    // Positions are counted in passes of the clip. With duration 2, time_ 1.5 and a step of 1, n0
    // is 0.75 and n1 is 1.25, so events on both sides of the wrap are covered and time_ becomes
    // 0.5. A negative speed counts as no movement.
    const float d = clip_->duration;
    const float n0 = time_ / d;
    const float n1 = n0 + std::max(dt * speed, 0.0f) / d;
    // An event handler may call SetClip; this reference keeps the clip alive while its events are
    // being walked.
    std::shared_ptr<const AnimationClip> keep = clip_;
    const bool go = PassEvents(*keep, true, n0, n1, [&](const AnimationEvent& e) {
        DispatchAnimationEvent(gameObject(), e);
        return IsAlive() && isActiveAndEnabled() && playing_;
    });
    // A handler stopped, disabled or destroyed the component, so neither the time nor the pose is
    // touched.
    if (!go) return;
    // Kept within one pass so float time never loses precision on long runs.
    time_ = (n1 - std::floor(n1)) * d;
    binding_.Apply(time_);
}

// With playAutomatically each enabling restarts from 0; without it playing_ and time_ stay as they
// were.
void LegacyAnimation::OnEnable() {
    if (playAutomatically) Play();
    MainLoop::Current().GetSystem<AnimatorSystem>().Add(*this);
}

void LegacyAnimation::OnDisable() {}
void LegacyAnimation::OnDestroy() {}

}  // namespace engine
