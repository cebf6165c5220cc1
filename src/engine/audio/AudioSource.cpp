/*
 * Forwards the component's calls to the audio system of the current loop, which holds all playing
 * state; the source itself has only settings. Enabling may start the clip and disabling stops
 * everything the source plays.
 */
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

ENGINE_REGISTER_COMPONENT(AudioSource) {
    b.Field("clip", &AudioSource::clip);
    b.Field("loop", &AudioSource::loop);
    b.Field("volume", &AudioSource::volume);
    b.Field("mute", &AudioSource::mute);
    b.Field("playOnAwake", &AudioSource::playOnAwake);
    b.Method("Play", &AudioSource::Play);
    b.Method("PlayDelayed", &AudioSource::PlayDelayed);
    b.Method("Pause", &AudioSource::Pause);
    b.Method("UnPause", &AudioSource::UnPause);
    b.Method("Stop", &AudioSource::Stop);
}

namespace {
AudioSystem& Audio() { return MainLoop::Current().GetSystem<AudioSystem>(); }
}  // namespace

void AudioSource::Play() { Audio().Play(*this, 0); }
void AudioSource::PlayDelayed(float seconds) { Audio().Play(*this, seconds); }
void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale, float pitch) {
    Audio().PlayOneShot(*this, oneShot, volumeScale, pitch);
}
// Reaches the one-shots and a delayed start too: a paused voice does not count down its delay.
void AudioSource::Pause() { Audio().SetPaused(*this, true); }
void AudioSource::UnPause() { Audio().SetPaused(*this, false); }
// Only looks the system up, since disabling also ends here; with no audio system there is nothing
// to stop.
void AudioSource::Stop() {
    if (AudioSystem* a = MainLoop::Current().FindSystem<AudioSystem>()) a->Stop(*this);
}
bool AudioSource::isPlaying() const {
    AudioSystem* a = MainLoop::Current().FindSystem<AudioSystem>();
    return a && a->IsPlaying(*this);
}

// Runs on each enabling, so switching a source off and on again restarts its clip.
void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

// A disabled or destroyed source falls silent.
void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
