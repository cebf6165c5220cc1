/*
 * Keeps a list of animation components and advances each active one per pass, with the scaled or
 * unscaled time step it asks for. Add ignores components already listed.
 */
#include "engine/anim/AnimatorSystem.h"

#include "engine/anim/Animator.h"
#include "engine/anim/LegacyAnimation.h"
#include "engine/core/Time.h"

namespace engine {

AnimatorSystem::AnimatorSystem(MainLoop&) {}

void AnimatorSystem::Add(Component& c) {
    for (const Entry& e : entries_)
        if (e.component.Get() == &c) return;
    // The cast result is stored because the update relies on it: whatever is not a LegacyAnimation
    // is treated as an Animator.
    entries_.push_back({Ref<Component>(&c), dynamic_cast<LegacyAnimation*>(&c) != nullptr});
}

void AnimatorSystem::UpdateAnimators() {
    // Animators enabled by events of this pass start with the next one.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = entries_[i].component.Get();
        if (!c || !c->isActiveAndEnabled()) continue;
        if (entries_[i].legacy) {
            auto* l = static_cast<LegacyAnimation*>(c);
            l->Advance(Time::deltaTime);
        } else {
            auto* a = static_cast<Animator*>(c);
            a->Advance(a->unscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
        }
    }
    // Compacts in place, keeping order. Disabled or destroyed components drop out, so a re-enabled
    // one must be added again.
    size_t out = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Component* c = entries_[i].component.Get();
        if (c && c->isActiveAndEnabled()) entries_[out++] = entries_[i];
    }
    entries_.resize(out);
}

}  // namespace engine
