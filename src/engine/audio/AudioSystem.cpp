/*
 * Keeps a list of voices and moves each by unscaled frame time, so starts, loops and ends are
 * decided here and the device only follows. Play and PlayOneShot add a voice; StartVoice makes it
 * sound and records it, either at once or from Advance when its delay has run out. Advance also
 * passes on changed settings and removes voices that ended. A handle of 0 means the device plays
 * nothing for that voice, while its bookkeeping goes on the same.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/OpenAlDevice.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
constexpr double kEpsilon = 1e-6;
}

AudioSystem::AudioSystem(MainLoop&) {}

// Members are destroyed in reverse order, so deviceClips_ would go before device_. The explicit
// reset closes the device while the clips it was given still exist.
AudioSystem::~AudioSystem() {
    for (Voice& v : voices_) EndVoice(v);
    voices_.clear();
    device_.reset();
}

// May be called again after a failure to try once more; only the first failure is logged.
bool AudioSystem::UseOpenAl() {
    if (device_) return true;
    std::string error;
    device_ = OpenAlDevice::Open(error);
    if (!device_) {
        if (!warned_) Log::Warning("sound is off: {}", error);
        warned_ = true;
        return false;
    }
    Log::Info("sound through OpenAL device \"{}\"", static_cast<OpenAlDevice*>(device_.get())->deviceName());
    // Sounds already under way become audible where they are.
    for (Voice& v : voices_)
        if (v.started)
            if (AudioSource* s = v.source.Get()) {
                KeepDeviceClip(v.clip);
                v.loop = !v.oneShot && s->loop;
                // The position is in seconds of the clip, with pitch already counted in, so it
                // serves directly as the start offset.
                v.handle = device_->Start(*v.clip, GainOf(v, *s), v.loop, static_cast<float>(v.position));
                if (v.handle && v.pitch != 1) device_->SetPitch(v.handle, v.pitch);
                // A device voice starts out playing, so a paused one has to be started first and
                // then held.
                if (v.paused && v.handle) device_->Pause(v.handle);
            }
    return true;
}

// Clips are not removed again while the system lives. The OpenAL device finds its buffers by clip
// address, and a freed address could come back as a different sound.
void AudioSystem::KeepDeviceClip(const AudioClipPtr& clip) {
    if (std::find(deviceClips_.begin(), deviceClips_.end(), clip) == deviceClips_.end()) deviceClips_.push_back(clip);
}

// Computed from the source's present settings, so changing volume or mute also affects one-shots
// under way: volume 0.5 with scale 0.8 gives 0.4.
float AudioSystem::GainOf(const Voice& v, const AudioSource& s) const {
    if (s.mute) return 0;
    return std::max(0.0f, s.volume * v.volumeScale);
}

// `overshoot` is how many seconds ago the voice should have started; it begins that far into the
// clip to stay in time.
void AudioSystem::StartVoice(Voice& v, AudioSource& s, double overshoot) {
    v.started = true;
    v.position = overshoot;
    v.loop = !v.oneShot && s.loop;
    v.gain = GainOf(v, s);
    if (device_) {
        KeepDeviceClip(v.clip);
        v.handle = device_->Start(*v.clip, v.gain, v.loop, static_cast<float>(overshoot));
        if (v.handle && v.pitch != 1) device_->SetPitch(v.handle, v.pitch);
    }
    AudioPlayRecord r;
    r.time = Time::unscaledTime;
    r.clip = v.clip->name();
    r.source = s.gameObject().name();
    r.volume = v.gain;
    r.oneShot = v.oneShot;
    r.delayed = v.delayed;
    r.loop = v.loop;
    r.pitch = v.pitch;
    // Headless runs too: the log is how a scripted run shows what it would have sounded like.
    Log::Debug("sound \"{}\" at {:.3f} (volume {:.2f}, pitch {:.2f})", r.clip, Time::time, r.volume, r.pitch);
    // The list grows with each start until ClearPlayed is called.
    played_.push_back(std::move(r));
}

// Has to run before a voice is erased, because the handle needed to stop the device goes with it.
// A second call does nothing.
void AudioSystem::EndVoice(Voice& v) {
    if (device_ && v.handle) device_->Stop(v.handle);
    v.handle = 0;
}

void AudioSystem::Play(AudioSource& source, float delay) {
    // The main clip restarts; one-shots of the source go on.
    for (Voice& v : voices_)
        if (v.owner == &source && !v.oneShot) EndVoice(v);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) { return v.owner == &source && !v.oneShot; }),
                  voices_.end());
    // Checked after the old main clip was removed, so Play on a source without a clip still ends
    // what it was playing.
    if (!source.clip) return;
    Voice v;
    v.source = &source;
    v.owner = &source;
    v.clip = source.clip;
    v.delayed = delay > 0;
    v.wait = std::max(0.0f, delay);
    voices_.push_back(std::move(v));
    // A delay of zero or less starts now; a positive one waits for Advance. The local `v` has been
    // moved from, so the stored voice is used.
    if (!voices_.back().delayed) StartVoice(voices_.back(), source, 0);
}

void AudioSystem::PlayOneShot(AudioSource& source, const AudioClipPtr& clip, float volumeScale, float pitch) {
    // Written as a negation so that NaN is refused too. At pitch 0 the position would never reach
    // the end of the clip.
    if (!clip || !(pitch > 0)) return;
    Voice v;
    v.source = &source;
    v.owner = &source;
    v.clip = clip;
    v.oneShot = true;
    v.volumeScale = volumeScale;
    v.pitch = pitch;
    voices_.push_back(std::move(v));
    StartVoice(voices_.back(), source, 0);
}

// Voices already in the wanted state are skipped. Only existing voices are affected: a sound
// started after a pause plays.
void AudioSystem::SetPaused(AudioSource& source, bool paused) {
    for (Voice& v : voices_) {
        if (v.owner != &source || v.paused == paused) continue;
        v.paused = paused;
        if (device_ && v.handle) paused ? device_->Pause(v.handle) : device_->Resume(v.handle);
    }
}

void AudioSystem::Stop(AudioSource& source) {
    for (Voice& v : voices_)
        if (v.owner == &source) EndVoice(v);
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [&](const Voice& v) { return v.owner == &source; }),
                  voices_.end());
}

bool AudioSystem::IsPlaying(const AudioSource& source) const {
    for (const Voice& v : voices_)
        if (v.owner == &source && !v.paused) return true;
    return false;
}

// Counts paused voices as well, unlike IsPlaying.
int AudioSystem::activeVoicesOf(const AudioSource& source) const {
    int n = 0;
    for (const Voice& v : voices_) n += v.owner == &source;
    return n;
}

int AudioSystem::activeVoicesOf(const AudioSource& source, const AudioClip& clip) const {
    int n = 0;
    for (const Voice& v : voices_) n += v.owner == &source && v.clip.get() == &clip;
    return n;
}

void AudioSystem::Draw() { Advance(Time::unscaledDeltaTime); }

void AudioSystem::Advance(float seconds) {
    // The index moves on only when the voice stays, since erasing shifts the next one into its
    // place.
    for (size_t i = 0; i < voices_.size();) {
        Voice& v = voices_[i];
        AudioSource* s = v.source.Get();
        bool done = !s;  // the source was destroyed
        if (!done && !v.paused) {
            if (!v.started) {
                // With 0.010 seconds left and a frame of 0.016, wait becomes -0.006 and the clip
                // starts 0.006 seconds in.
                v.wait -= seconds;
                // Frame times add up with rounding: a delay met to within a microsecond is met.
                if (v.wait <= kEpsilon) StartVoice(v, *s, std::max(0.0, -v.wait));
            } else {
                // Counts clip seconds, not real ones: at pitch 2 a frame of 0.1 moves 0.2, so a
                // clip of one second ends after half a second.
                v.position += seconds * v.pitch;
            }
            // Also reached by a voice started just above, so a clip shorter than its overshoot
            // ends in the same call.
            if (v.started) {
                double length = v.clip->length();
                bool loop = !v.oneShot && s->loop;
                // In a clip of 2 seconds, 2.3 wraps to 0.3. An empty clip cannot wrap and ends
                // even when looping.
                if (loop && length > 0) v.position = std::fmod(v.position, length);
                else if (v.position >= length - kEpsilon) done = true;
                // Volume, mute and loop are plain fields of the source, so changes are noticed
                // here by comparing with what the device was last given.
                if (!done && device_ && v.handle) {
                    float gain = GainOf(v, *s);
                    if (gain != v.gain) device_->SetGain(v.handle, gain);
                    v.gain = gain;
                    if (!v.oneShot && loop != v.loop) device_->SetLoop(v.handle, loop);
                    v.loop = loop;
                }
            }
        }
        if (done) {
            // Needed even if the device has run out of samples by itself, as its voice stays taken
            // until stopped.
            EndVoice(v);
            voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace engine
