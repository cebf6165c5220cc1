#pragma once
#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"

namespace engine {

/// Plays clips: one main clip (Play, PlayDelayed, Pause, Stop, looping) and any number of overlapping
/// one-shots. Sounds are not positioned; time runs unscaled, as audio does while the game is slowed.
class AudioSource final : public Component {
    ENGINE_COMPONENT(AudioSource, Component)
public:
    AudioClipPtr clip;
    bool loop = false;
    float volume = 1;
    /// Plays on silently: time goes on, nothing is heard.
    bool mute = false;
    /// Starts the clip when the source is enabled.
    bool playOnAwake = false;

    /// Starts the clip from its beginning, replacing the main clip if it was playing.
    void Play();
    /// Play after this many seconds; the source counts as playing while it waits.
    void PlayDelayed(float seconds);
    /// Plays a clip once at volume x volumeScale and the given playback rate, beside whatever is playing.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1, float pitch = 1);
    void Pause();
    void UnPause();
    /// Stops the main clip and the one-shots.
    void Stop();
    /// The main clip or a one-shot is playing or waiting to start (not paused).
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace engine
