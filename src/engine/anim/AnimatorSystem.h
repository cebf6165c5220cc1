#pragma once
#include <vector>

#include "engine/core/MainLoop.h"

namespace engine {

/// Runs the animators and legacy players of the loop in frame phase 8, in the order they were enabled.
class AnimatorSystem final : public EngineSystem {
public:
    explicit AnimatorSystem(MainLoop& loop);
    void UpdateAnimators() override;
    /// Called by Animator and LegacyAnimation when they are enabled.
    void Add(Component& c);
    size_t count() const { return entries_.size(); }

private:
    struct Entry {
        Ref<Component> component;
        bool legacy = false;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
