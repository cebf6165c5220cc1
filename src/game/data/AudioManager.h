#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {
class AudioSource;
}

namespace game {

/// Interface sounds and the music, for the whole process: copies in reloaded scenes remove themselves.
class AudioManager : public engine::Component {
    ENGINE_COMPONENT(AudioManager, engine::Component)
public:
    static inline engine::Ref<AudioManager> instance;

    engine::AudioClipPtr tap;
    engine::AudioClipPtr pick;
    engine::AudioClipPtr tab;
    engine::AudioClipPtr ticking;
    /// The first and second audio source of this object.
    engine::Ref<engine::AudioSource> srcBgm;
    engine::Ref<engine::AudioSource> srcSfx;

    void OnCreate() override;
    /// Takes its two sources, survives scene loads and starts the music.
    void OnStart() override;

    void Tap();
    void Pick();
    void Tick();
    /// Nothing while the stored "Audio" is 0; a delay above 0 plays the source later.
    void PlaySfx(const engine::AudioClipPtr& clip, float delay, float volumn);
    void PlayBgm();
    void PauseBgm();
};

}  // namespace game
