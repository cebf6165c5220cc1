#pragma once
#include <map>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"

namespace engine {
class AudioSource;
}

namespace game {

/// Interface sounds, effects and the music, for the whole process: copies in reloaded scenes remove
/// themselves.
class AudioManager : public engine::Component {
    ENGINE_COMPONENT(AudioManager, engine::Component)
public:
    static inline engine::Ref<AudioManager> instance;

    engine::AudioClipPtr tap;
    engine::AudioClipPtr pick;
    engine::AudioClipPtr tab;
    engine::AudioClipPtr ticking;
    engine::AudioClipPtr chop;       ///< the axe biting into a trunk
    engine::AudioClipPtr treeFall;   ///< the last segment gives way
    engine::AudioClipPtr mine;       ///< the pick striking rock
    engine::AudioClipPtr rockBreak;  ///< a rock falling apart
    engine::AudioClipPtr step;       ///< a foot on grass
    engine::AudioClipPtr coin;       ///< a coin landing on the money counter
    engine::AudioClipPtr hit;        ///< a blow or a projectile landing on an enemy
    /// Seconds for the music to cross-fade between the calm loop and the wave loop.
    float musicFade = 2.5f;
    /// At most this many voices of one clip sound at once; more are dropped.
    int voicesPerKind = 3;
    /// The first and second audio source of this object, and the third for the wave music.
    engine::Ref<engine::AudioSource> srcBgm;
    engine::Ref<engine::AudioSource> srcSfx;
    engine::Ref<engine::AudioSource> srcBgmWave;

    void OnCreate() override;
    /// Takes its sources, survives scene loads and starts the music.
    void OnStart() override;
    void OnFrame() override;

    void Tap();
    void Pick();
    void Tick();
    void Chop();
    void TreeFall();
    void Mine();
    void RockBreak();
    void Step();
    void Coin();
    void Hit();
    /// Nothing while the stored "Audio" is 0; a delay above 0 plays the source later. One-shots keep
    /// their own volume and pitch, and a clip already sounding `voicesPerKind` times is dropped.
    void PlaySfx(const engine::AudioClipPtr& clip, float delay, float volumn, float pitch = 1);
    void PlayBgm();
    void PauseBgm();

    /// Enemies are on the field: the music turns to the wave loop.
    void WaveStarted();
    /// The field is clear again (or the level is over): back to the calm loop.
    void WaveCleared();
    bool waveMusic() const { return waveTarget_; }
    /// How far the music has faded toward the wave loop, 0 to 1.
    float waveMix() const { return waveMix_; }

private:
    void PlayVaried(const engine::AudioClipPtr& clip, float volume, float pitchSpread, float volumeSpread);
    void ApplyMusicMix();
    // Variation draws from its own generator: the game's random stream must not depend on the sound switch.
    engine::Random variation_{0x5eed};
    float musicVolume_ = 0.4f;
    bool waveTarget_ = false;
    float waveMix_ = 0;
    double lastPickAt_ = -1e9;
    std::map<const engine::AudioClip*, double> lastStart_;  // unscaled time each clip last started
    int pickSeries_ = 0;
};

}  // namespace game
