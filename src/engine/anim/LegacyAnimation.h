#pragma once
#include <memory>
#include <string>

#include "engine/anim/AnimationClip.h"
#include "engine/core/Component.h"

namespace engine {

/// Plays one clip (resource path `clip`) in a loop on its object: curves and events as in an animator.
class LegacyAnimation : public Component {
    ENGINE_COMPONENT(LegacyAnimation, Component)
public:
    LegacyAnimation();
    ~LegacyAnimation() override;

    std::string clip;
    /// Starts playing when enabled.
    bool playAutomatically = true;
    float speed = 1.0f;

    /// Starts the clip from its beginning.
    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }

    void SetClip(std::shared_ptr<const AnimationClip> c);
    void Advance(float dt);
    /// Loads `clip` into the shared cache while the object loads.
    void Preload();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    std::shared_ptr<const AnimationClip> clip_;
    ClipBinding binding_;
    bool bound_ = false;
    bool loadFailed_ = false;
    bool playing_ = false;
    float time_ = 0;
};

}  // namespace engine
